#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Message and input boxes. Every box goes through a replaceable presenter, so that tests answer
// boxes without a person. Without one, the dialogs the application object installs are shown over
// the active window; with no application object, the text goes to the error stream and the box
// is answered as if closed (Cancel, else No, else Ok/Yes; an input box as cancelled).
namespace ui {

enum class MessageKind { Information, Warning, Error, Confirmation };
enum class Buttons { Ok, Yes, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct Message {
    std::string text;
    std::string caption;  // empty: the kind's own caption ("情報", "警告", "エラー", "確認")
    MessageKind kind = MessageKind::Information;
    Buttons buttons = Buttons::Ok;
    bool beep = true;  // the system sound before the box, as the system's boxes have
    // Entries shown below the text in a list that scrolls, so that a box naming many files still
    // fits the screen with its buttons.
    std::vector<std::string> list{};
};

// Shows the box and returns the button pressed. Closing the box without a button gives Cancel
// where there is one, else No, else Ok/Yes.
Answer messageBox(const Message& message);
Answer messageBox(std::string_view text, MessageKind kind = MessageKind::Information,
                  Buttons buttons = Buttons::Ok, std::string_view caption = {});

// A one-line text prompt; nullopt when cancelled.
std::optional<std::string> inputBox(std::string_view caption, std::string_view prompt,
                                    std::string_view initial = {});

struct InputRequest {
    std::string caption;
    std::string prompt;
    std::string initial;
};

using MessagePresenter = std::function<Answer(const Message&)>;
using InputPresenter = std::function<std::optional<std::string>(const InputRequest&)>;

// Replace the presenter and return the previous one; an empty function restores the dialogs.
MessagePresenter setMessagePresenter(MessagePresenter presenter);
InputPresenter setInputPresenter(InputPresenter presenter);

// The dialogs shown where no presenter is set (see installMessageDialogs).
void setDialogPresenters(MessagePresenter message, InputPresenter input);

// The question where a file is to be saved: a file dialog that confirms replacing a file.
struct SaveFileRequest {
    std::string caption;
    std::string initialPath;  // the folder and file name the dialog starts with
    std::string filter;       // e.g. "PDFファイル (*.pdf)"
    std::string suffix;       // added to a name typed without one, e.g. "pdf"
};

using SaveFilePresenter = std::function<std::optional<std::string>(const SaveFileRequest&)>;

// The chosen file; nullopt when cancelled, and where no dialog can be shown.
std::optional<std::string> saveFileBox(const SaveFileRequest& request);

// Replace the presenter and return the previous one; an empty function restores the dialog.
SaveFilePresenter setSaveFilePresenter(SaveFilePresenter presenter);

// The dialog shown where no presenter is set (see installMessageDialogs).
void setSaveFileDialog(SaveFilePresenter dialog);

// The caption a box of this kind gets when the message names none.
std::string defaultCaption(MessageKind kind);

}  // namespace ui
