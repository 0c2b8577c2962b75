/*
 * Drives the two ways of picking a folder: core::BrowseFolder, which opens a QFileDialog, and the
 * TFrmFld form with its directory list and new-folder button. Both block in a modal loop when run,
 * so a test queues its action with a zero timer first and then opens the dialog. Message boxes and
 * text inputs are answered by the fixture, which records them for the checks. The folders are real
 * ones below a temporary directory.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/folderdialog.h"
#include "core/ui/tfrmfld.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"

namespace {

class FolderDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_core_ui"); }

    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        root = temp.path().toStdString();
        ASSERT_TRUE(QDir(temp.path()).mkpath("beta/inner"));
        ASSERT_TRUE(QDir(temp.path()).mkpath("Alpha"));
        // Both handlers work on members of the fixture, so a test can change answer between two
        // clicks and the next input gets the new value.
        boxAnswers.emplace([this](const ui::Message& message) {
            messages.push_back(message);
            return ui::Answer::Ok;
        });
        boxAnswers->answerInputs([this](const ui::InputRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }

    // The handlers hold a pointer to this fixture and must be gone before its members are.
    void TearDown() override { boxAnswers.reset(); }

    // Runs `act` on the folder browser once it is up.
    static void onBrowser(std::function<void(QFileDialog*)> act) {
        // The timer fires once the dialog's own event loop runs, which is when the dialog is the
        // active modal widget. The action is captured by copy because onBrowser has returned by
        // then.
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    }

    QTemporaryDir temp;
    std::string root;
    std::vector<ui::Message> messages;
    std::vector<ui::InputRequest> requests;
    std::optional<std::string> answer;
    std::optional<testsupport::AnsweredBoxes> boxAnswers;
};

TEST_F(FolderDialogTest, BrowseFolderCancelKeepsTheFolder) {
    QString title;
    QString shownFolder;
    onBrowser([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    std::string folder = root + "/beta";
    // The empty title makes the browser show its default one. The folder passed in is where
    // browsing starts, and after a cancel it must come back unchanged.
    EXPECT_FALSE(core::BrowseFolder(nullptr, folder, ""));
    EXPECT_EQ(folder, root + "/beta");
    EXPECT_EQ(title.toStdString(), "ﾌｫﾙﾀﾞを選択して下さい。");
    EXPECT_EQ(shownFolder.toStdString(), root + "/beta");
}

TEST_F(FolderDialogTest, BrowseFolderReturnsTheChosenPath) {
    QString title;
    onBrowser([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        dialog->setDirectory(temp.filePath("beta/inner"));
        // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
        // possible, and being virtual it still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    std::string folder = root;
    EXPECT_TRUE(core::BrowseFolder(nullptr, folder, "コピー先のフォルダを選択してください。"));
    EXPECT_EQ(folder, root + "/beta/inner");
    EXPECT_EQ(title.toStdString(), "コピー先のフォルダを選択してください。");
}

TEST_F(FolderDialogTest, DirectoryListShowsChainAndSubfolders) {
    TFrmFld form;
    form.DList1->setDirectory(root);
    EXPECT_EQ(form.Label1->text().toStdString(), root);
    const int last = form.DList1->count() - 1;
    // The list holds the chain from "/" down to the open folder, followed by its sub-folders. At
    // least three entries are needed before the last two are read.
    ASSERT_GE(last, 2);
    // The sub-folders come last, in name order without regard to case.
    EXPECT_EQ(form.DList1->item(last - 1)->text().trimmed(), "Alpha");
    EXPECT_EQ(form.DList1->item(last)->text().trimmed(), "beta");
    EXPECT_EQ(form.DList1->item(0)->text(), "/");

    // Emitting the signal does what a user's activation of the last entry would do, and the label
    // has to follow the list.
    emit form.DList1->itemActivated(form.DList1->item(last));
    EXPECT_EQ(form.DList1->Directory(), root + "/beta");
    EXPECT_EQ(form.Label1->text().toStdString(), root + "/beta");

    // A folder that is gone opens its nearest parent.
    form.DList1->setDirectory(root + "/missing/deeper");
    // Neither "missing" nor "deeper" exists, so the search goes up two steps and ends at the root
    // folder.
    EXPECT_EQ(form.DList1->Directory(), root);
}

TEST_F(FolderDialogTest, NewFolder) {
    TFrmFld form;
    form.DList1->setDirectory(root);

    // The input takes a full path and not a bare name, which is why it is prefilled with the open
    // folder and a slash. After success the list moves into the new folder.
    answer = root + "/made";
    form.Button3Click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, "新規ﾌｫﾙﾀﾞ作成");
    EXPECT_EQ(requests[0].prompt, "ﾌｫﾙﾀﾞ名を入力して下さい");
    EXPECT_EQ(requests[0].initial, root + "/");
    EXPECT_TRUE(QDir(temp.filePath("made")).exists());
    EXPECT_EQ(form.DList1->Directory(), root + "/made");
    EXPECT_TRUE(messages.empty());

    // Cancelling the input creates nothing.
    answer.reset();
    form.Button3Click();
    EXPECT_TRUE(messages.empty());

    struct Case {
        std::string entered;
        std::string message;
    };
    const std::vector<Case> failures = {
        {root + "/beta", "ﾌｫﾙﾀﾞが既に存在します"},
        {root + "/missing/deeper", "ﾌｫﾙﾀﾞを作成できません"},
        {"", "ﾌｫﾙﾀﾞを作成できません"},
    };
    for (const Case& c : failures) {
        messages.clear();
        // The successful creation above left the list in "made", so the starting point is set
        // again for each case.
        form.DList1->setDirectory(root);
        answer = c.entered;
        form.Button3Click();
        ASSERT_EQ(messages.size(), 1u) << c.entered;
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(messages[0].beep);
        EXPECT_EQ(form.DList1->Directory(), root) << "the dialog stays where it was";
    }
    // Creating a folder does not create its missing parents, so the failed "missing/deeper" leaves
    // nothing behind.
    EXPECT_FALSE(QDir(temp.filePath("missing")).exists());
}

TEST_F(FolderDialogTest, OkAndCancel) {
    TFrmFld form;
    EXPECT_EQ(form.windowTitle().toStdString(), "ﾌｫﾙﾀﾞ選択");
    EXPECT_TRUE(form.Button1->isDefault());
    form.DList1->setDirectory(root + "/beta");
    // The click is queued before exec(), which does not return until the form is closed. The same
    // form is then run a second time for the cancel button.
    QTimer::singleShot(0, [&] { form.Button1->click(); });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(form.DList1->Directory(), root + "/beta");
    QTimer::singleShot(0, [&] { form.Button2->click(); });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
}

}  // namespace
