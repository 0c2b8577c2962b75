/*
 * Runs core::TFileOperation with the desktop prompter, so that its questions and errors become
 * message boxes, which the fixture records and answers from a script. The files are real ones in a
 * temporary folder made for each test, and the checks compare the returned status with the boxes
 * shown and, for copying and deleting, with what is on disk. The prompter is shared by the whole
 * program, so the fixture puts the former one back afterwards.
 */
#include "core/ui/fileopdialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QProgressDialog>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"

namespace {

namespace fs = std::filesystem;

class FileOpDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_core_ui"); }

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fileopdlg-XXXXXX").string();
        // mkdtemp writes the finished name over the X's in place and needs them at the very end,
        // so the slash is added afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        previousPrompter = core::setFileOpPrompter(core::desktopFileOpPrompter());
        boxAnswers.emplace([this](const ui::Message& message) {
            boxes.push_back(message);
            // Answers are used from the front, one for each box. When none is left the box gets
            // Yes, so the operation goes ahead instead of waiting for a user.
            ui::Answer answer = answers.empty() ? ui::Answer::Yes : answers.front();
            if (!answers.empty()) {
                answers.erase(answers.begin());
            }
            return answer;
        });
    }

    void TearDown() override {
        // Without this, later tests in the same program would go on asking through message boxes.
        core::setFileOpPrompter(previousPrompter);
        boxAnswers.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void write(const std::string& path, const std::string& content) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << content;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string root;
    std::vector<ui::Message> boxes;
    std::vector<ui::Answer> answers;
    core::FileOpPrompter previousPrompter;
    std::optional<testsupport::AnsweredBoxes> boxAnswers;
};

TEST_F(FileOpDialogsTest, QuestionsAreMessageBoxes) {
    write(root + "src/a.db", "new a");
    write(root + "src/b.db", "new b");
    write(root + "dst/a.db", "old a");
    write(root + "dst/b.db", "old b");
    core::TFileOperation operation;
    operation.FromFiles = {root + "src/*.db"};
    operation.ToFiles = {root + "dst"};

    // The answers go to a.db and then b.db. No skips that file and the copy still ends ok, whereas
    // Cancel, further down, ends it at the first question with Aborted.
    answers = {ui::Answer::No, ui::Answer::Yes};
    EXPECT_TRUE(operation.CopyFiles().ok());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "'a.db' は既に存在します。\r\n置き換えますか？");
    EXPECT_EQ(boxes[0].buttons, ui::Buttons::YesNoCancel);
    EXPECT_EQ(read(root + "dst/a.db"), "old a");
    EXPECT_EQ(read(root + "dst/b.db"), "new b");

    boxes.clear();
    answers = {ui::Answer::Cancel};
    EXPECT_EQ(operation.CopyFiles().status, core::FileOpStatus::Aborted);
    EXPECT_EQ(boxes.size(), 1u);

    // A missing folder: No cancels the copy.
    boxes.clear();
    answers = {ui::Answer::No};
    operation.ToFiles = {root + "new"};
    EXPECT_EQ(operation.CopyFiles().status, core::FileOpStatus::Aborted);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "フォルダ '" + root + "new/' は存在しません。\r\n作成しますか？");
    EXPECT_FALSE(fs::exists(root + "new"));

    // Deleting asks once for the whole list.
    boxes.clear();
    answers = {ui::Answer::Yes};
    // This assignment replaces the whole option set, unlike the insert in the next test.
    operation.Options = {core::fofFilesOnly};
    operation.FromFiles = {root + "src/*.db"};
    EXPECT_TRUE(operation.DeleteFiles().ok());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "2 個のファイルを削除しますか？");
    EXPECT_FALSE(fs::exists(root + "src/a.db"));
}

TEST_F(FileOpDialogsTest, FailuresAreShownAndTheProgressWindowCloses) {
    core::TFileOperation operation;
    operation.FromFiles = {root + "missing.mi6"};
    operation.ToFiles = {root + "x.mi6"};
    EXPECT_EQ(operation.RenameFiles().status, core::FileOpStatus::Failed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(boxes[0].text, root + "missing.mi6\r\nファイルが見つかりません。");

    boxes.clear();
    // The option silences the box alone; the caller still gets Failed and has to look at the
    // status.
    operation.Options.insert(core::fofNoErrorUI);
    EXPECT_EQ(operation.RenameFiles().status, core::FileOpStatus::Failed);
    EXPECT_TRUE(boxes.empty());

    QCoreApplication::processEvents();
    // processEvents does not carry out deleteLater here, so the deferred deletes are sent
    // explicitly; a window already closed could otherwise still be found below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(qApp->findChildren<QProgressDialog*>().isEmpty());
    // A window without a parent is not among qApp's children, so the top-level widgets are
    // searched too.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<QProgressDialog*>(widget), nullptr);
    }
}

}  // namespace
