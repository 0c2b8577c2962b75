/*
 * Puts messages, text prompts and save-file requests to whatever presenter is installed. Each kind
 * has two slots: a replaceable presenter, asked first, and a dialog, used when the first is empty.
 * With both empty, a message goes to the error stream and gets a fixed answer, while the other two
 * requests return no value.
 */
#include "platform/ui/messagebox.h"

#include <cstdio>
#include <utility>

#include "platform/os/supportlog.h"

namespace ui {
namespace {

MessagePresenter& messagePresenter() {
    // Built on the first call, so a presenter can be installed even while other static objects are
    // still being initialised.
    static MessagePresenter presenter;
    return presenter;
}

InputPresenter& inputPresenter() {
    static InputPresenter presenter;
    return presenter;
}

MessagePresenter& messageDialog() {
    static MessagePresenter dialog;
    return dialog;
}

InputPresenter& inputDialog() {
    static InputPresenter dialog;
    return dialog;
}

SaveFilePresenter& saveFilePresenter() {
    static SaveFilePresenter presenter;
    return presenter;
}

SaveFilePresenter& saveFileDialog() {
    static SaveFilePresenter dialog;
    return dialog;
}

// Where no window can be shown (a program without its application object, a tool run from the
// command line) the box goes to the error stream and is answered as if closed without a button, so
// nothing waits for a person who cannot answer.
Answer answerUnshown(const Message& m) {
    // The chosen caption is a temporary string that lives until the call ends, so its c_str()
    // stays valid while printing. A Warning without a caption and with YesNo buttons prints "警告: "
    // and its text, then answers No.
    std::fprintf(stderr, "%s: %s\n", (m.caption.empty() ? defaultCaption(m.kind) : m.caption).c_str(),
                 m.text.c_str());
    for (const std::string& entry : m.list) {
        std::fprintf(stderr, "  %s\n", entry.c_str());
    }
    switch (m.buttons) {
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
            return Answer::Cancel;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::Yes:
            return Answer::Yes;
        case Buttons::Ok:
            break;
    }
    return Answer::Ok;
}

}  // namespace

std::string defaultCaption(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return "情報";
        case MessageKind::Warning:
            return "警告";
        case MessageKind::Error:
            return "エラー";
        case MessageKind::Confirmation:
            return "確認";
    }
    return {};
}

Answer messageBox(const Message& message) {
    // What went wrong is kept for support, whoever shows the box.
    if (message.kind == MessageKind::Error || message.kind == MessageKind::Warning) {
        // Logged under the kind's default caption, even when the message has its own, and before
        // the presenter runs, so the entry does not depend on the answer.
        os::supportLog(defaultCaption(message.kind), message.text);
    }
    // A copy: the presenter may replace itself while it runs.
    const MessagePresenter presenter = messagePresenter() ? messagePresenter() : messageDialog();
    return presenter ? presenter(message) : answerUnshown(message);
}

Answer messageBox(std::string_view text, MessageKind kind, Buttons buttons, std::string_view caption) {
    return messageBox(Message{std::string(text), std::string(caption), kind, buttons, true});
}

std::optional<std::string> inputBox(std::string_view caption, std::string_view prompt,
                                    std::string_view initial) {
    const InputRequest request{std::string(caption), std::string(prompt), std::string(initial)};
    const InputPresenter presenter = inputPresenter() ? inputPresenter() : inputDialog();
    // A caller cannot tell a missing presenter from one that returned nullopt; an empty string is
    // a different result, a text that was given.
    return presenter ? presenter(request) : std::nullopt;
}

// Hands back the presenter it replaces, so a caller can reinstall it later. Passing an empty one
// lets the dialog slot answer again.
MessagePresenter setMessagePresenter(MessagePresenter presenter) {
    return std::exchange(messagePresenter(), std::move(presenter));
}

InputPresenter setInputPresenter(InputPresenter presenter) {
    return std::exchange(inputPresenter(), std::move(presenter));
}

// Fills only the fallback slots: a presenter already set through setMessagePresenter or
// setInputPresenter still goes first.
void setDialogPresenters(MessagePresenter message, InputPresenter input) {
    messageDialog() = std::move(message);
    inputDialog() = std::move(input);
}

std::optional<std::string> saveFileBox(const SaveFileRequest& request) {
    const SaveFilePresenter presenter = saveFilePresenter() ? saveFilePresenter() : saveFileDialog();
    return presenter ? presenter(request) : std::nullopt;
}

SaveFilePresenter setSaveFilePresenter(SaveFilePresenter presenter) {
    return std::exchange(saveFilePresenter(), std::move(presenter));
}

void setSaveFileDialog(SaveFilePresenter dialog) {
    saveFileDialog() = std::move(dialog);
}

}  // namespace ui
