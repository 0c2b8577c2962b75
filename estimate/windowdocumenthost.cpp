#include "estimate/windowdocumenthost.h"

#include "estimate/coverpage.h"
#include "estimate/mismainwindow.h"
#include "estimate/tfrmmis.h"
#include "platform/ui/qtconvert.h"

namespace estimate {

ui::Answer WindowDocumentHost::message(const ui::Message& box) {
    return ui::messageBox(box);
}
std::optional<std::string> WindowDocumentHost::chooseSaveAsName(const SaveAsRequest& request) {
    return main_.chooseSaveAsName(request);
}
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

docfiles::Mi6WindowState WindowDocumentHost::windowState() const {
    return window_.windowState();
}

std::vector<docfiles::GridColumn> WindowDocumentHost::liveGridColumns() const {
    return window_.liveGridColumns();
}

void WindowDocumentHost::SaveGridLayout() {
    window_.SaveGridLayout();
}

bool WindowDocumentHost::CheckTotals() {
    return window_.CheckTotals();
}

void WindowDocumentHost::captionChanged() {
    window_.setWindowTitle(ui::qs(window_.Caption));
    if (window_.parentWidget() != nullptr) {
        window_.parentWidget()->setWindowTitle(ui::qs(window_.Caption));
    }
    main_.windowCaptionChanged();
}

void WindowDocumentHost::datesChanged() {
    window_.Tbs1->refreshStatusDates();
}

bool WindowDocumentHost::commitTypedText() {
    return window_.commitCover() == nullptr;
}

}  // namespace estimate
