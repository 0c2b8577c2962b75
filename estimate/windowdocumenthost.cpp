/*
 * Passes the document's questions on to the message box and the main window, and hands the answers
 * back unchanged.
 */
#include "estimate/windowdocumenthost.h"

#include "estimate/mismainwindow.h"
#include "platform/ui/messagebox.h"

namespace estimate {

ui::Answer WindowDocumentHost::message(const ui::Message& box) {
    return ui::messageBox(box);
}
std::optional<std::string> WindowDocumentHost::chooseSaveAsName(const SaveAsRequest& request) {
    return main_.chooseSaveAsName(request);
}
// The host keeps no copy of the flag, so the document reads the main window's present state each
// time, including changes made there by others.
bool WindowDocumentHost::undoAvailable() const {
    return main_.undoAvailable();
}
void WindowDocumentHost::setUndoAvailable(bool value) {
    main_.setUndoAvailable(value);
}
void WindowDocumentHost::setSaveDialogTag(int tag) {
    main_.setSaveDialogTag(tag);
}
int WindowDocumentHost::iniFName() const {
    return main_.iniFName();
}
std::string WindowDocumentHost::currentFolder() const {
    return main_.currentFolder();
}
std::string WindowDocumentHost::repDir() const {
    return main_.repDir();
}
std::string WindowDocumentHost::backupDir() const {
    return main_.backupDir();
}

}  // namespace estimate
