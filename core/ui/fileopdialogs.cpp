/*
 * Builds the three callbacks through which file operations talk to the user: a question, a
 * progress report and a failure. Questions become message boxes whose answers are mapped to
 * FileOpAnswer, with Cancel as the fallback. Progress reports share one window that lives from the
 * first report of an operation to the report whose index reaches the count. The callback's result
 * tells the operation whether to go on.
 */
#include "core/ui/fileopdialogs.h"

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/messagebox.h"

namespace core {
namespace {

std::string nameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Only the replace question can give No, which differs from Cancel. For a folder or a deletion,
// anything but Yes becomes Cancel.
FileOpAnswer ask(const FileOpQuestion& question) {
    switch (question.kind) {
        case FileOpQuestionKind::ReplaceFile:
            switch (ui::messageBox("'" + nameOf(question.path) + "' は既に存在します。\r\n置き換えますか？",
                                   ui::MessageKind::Confirmation, ui::Buttons::YesNoCancel)) {
                case ui::Answer::Yes:
                case ui::Answer::Ok:
                    return FileOpAnswer::Yes;
                case ui::Answer::No:
                    return FileOpAnswer::No;
                case ui::Answer::Cancel:
                    break;
            }
            return FileOpAnswer::Cancel;
        case FileOpQuestionKind::MakeFolder:
            return ui::messageBox("フォルダ '" + question.path + "' は存在しません。\r\n作成しますか？",
                                  ui::MessageKind::Confirmation, ui::Buttons::YesNo) == ui::Answer::Yes
                       ? FileOpAnswer::Yes
                       : FileOpAnswer::Cancel;
        case FileOpQuestionKind::DeleteFiles: {
            // A single file is asked about by name, several by number: a count of 3 gives "3
            // 個のファイルを削除しますか？".
            const std::string what = question.count == 1
                                         ? "'" + nameOf(question.path) + "' を削除しますか？"
                                         : std::to_string(question.count) + " 個のファイルを削除しますか？";
            return ui::messageBox(what, ui::MessageKind::Confirmation, ui::Buttons::YesNo) == ui::Answer::Yes
                       ? FileOpAnswer::Yes
                       : FileOpAnswer::Cancel;
        }
    }
    return FileOpAnswer::Cancel;
}

// The known states have fixed texts; Failed has none and passes on the error text carried by the
// result.
std::string reason(const os::FileResult& file) {
    switch (file.status) {
        case os::FileStatus::NotFound:
            return "ファイルが見つかりません。";
        case os::FileStatus::TargetExists:
            return "同じ名前のファイルが既に存在します。";
        case os::FileStatus::NotAFile:
            return "フォルダは扱えません。";
        case os::FileStatus::Failed:
        case os::FileStatus::Done:
            break;
    }
    return file.error;
}

}  // namespace

FileOpPrompter desktopFileOpPrompter(QWidget* owner) {
    QPointer<QWidget> parent(owner);
    // One progress window per operation: made at its first file, closed at its end.
    auto window = std::make_shared<QPointer<QProgressDialog>>();
    FileOpPrompter prompter;
    prompter.confirm = ask;
    prompter.progress = [parent, window](const FileOpProgress& progress) {
        QPointer<QProgressDialog>& dialog = *window;
        // With a count of 3, the indexes 0, 1 and 2 update the window and 3 closes it. An
        // operation with a count of 0 ends here without a window being made.
        if (progress.index >= progress.count) {
            if (dialog) {
                dialog->reset();
                dialog->deleteLater();
            }
            dialog = nullptr;
            return true;
        }
        if (!dialog) {
            dialog = new QProgressDialog(parent);
            dialog->setWindowModality(Qt::ApplicationModal);
            // Closing and resetting are left to the final report above, not to the dialog's own
            // reaction to its value.
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            dialog->setCancelButtonText(QString::fromUtf8("ｷｬﾝｾﾙ"));
        }
        dialog->setWindowTitle(QString::fromStdString(progress.title));
        dialog->setLabelText(QString::fromStdString(nameOf(progress.file)));
        dialog->setMaximum(static_cast<int>(progress.count));
        // For a modal progress dialog setValue also processes events, which is how a click on the
        // cancel button gets noticed before the next line reads it.
        dialog->setValue(static_cast<int>(progress.index));
        return !dialog->wasCanceled();
    };
    prompter.error = [](const os::FileResult& file) {
        // The source names the file at fault; the target stands in when the result has no source.
        ui::messageBox((file.source.empty() ? file.target : file.source) + "\r\n" + reason(file),
                       ui::MessageKind::Error);
    };
    return prompter;
}

}  // namespace core
