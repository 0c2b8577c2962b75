/*
 * Exercises TFileOperation on real files inside a temporary folder that the fixture makes for each
 * test and removes afterwards. The fixture installs a prompter whose callbacks replay scripted
 * answers and record questions, progress calls and errors. A test fills the answers, sets the file
 * lists and options, runs an operation, then compares the returned result, the recordings and the
 * disk. Recordings and options carry over from one operation to the next within a test, so a test
 * clears or changes them before the next step.
 */
#include "core/tfileoperation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using core::FileOpAnswer;
using core::FileOpQuestion;
using core::FileOpQuestionKind;
using core::FileOpStatus;
using core::TFileOperation;

// The environment variable and the installed prompter outlive a single test, so SetUp keeps the
// earlier values and TearDown puts them back.
class TFileOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fileop-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer; afterwards pattern holds the real folder name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // The trailing slash lets tests build paths by plain concatenation, as in root + "src/a".
        root = pattern + "/";
        // The trash of the test's own data folder, never the user's.
        if (const char* data = ::getenv("XDG_DATA_HOME")) {
            // Copied into a string because the setenv call that follows may invalidate the pointer
            // from getenv. When the variable was unset the optional stays empty, and TearDown
            // unsets it again.
            previousDataHome = data;
        }
        ::setenv("XDG_DATA_HOME", (root + "xdg").c_str(), 1);
        fs::create_directories(root + "xdg");
        fs::create_directories(root + "src");
        // The call hands back the prompter that was installed before, which TearDown needs. The
        // callbacks are given in the order question, progress, error.
        previous = core::setFileOpPrompter({
            [this](const FileOpQuestion& question) {
                questions.push_back(question);
                // With no scripted answer left the reply is Yes, so a test that scripts nothing
                // accepts whatever it is asked.
                FileOpAnswer answer = answers.empty() ? FileOpAnswer::Yes : answers.front();
                if (!answers.empty()) {
                    answers.erase(answers.begin());
                }
                return answer;
            },
            [this](const core::FileOpProgress& progress) {
                progressTitles.push_back(progress.title);
                progressFiles.push_back(progress.file);
                // Returning false cancels the operation. The comparison uses the count before the
                // increment, so calls are numbered from 0 and the initial cancelProgressAt of -1
                // never matches. Clearing the recorded vectors does not reset this count.
                return progressCalls++ != cancelProgressAt;
            },
            [this](const os::FileResult& file) { errors.push_back(file); },
        });
    }

    void TearDown() override {
        // The installed callbacks hold a pointer to this fixture, so they must be taken out before
        // it is destroyed.
        core::setFileOpPrompter(previous);
        if (previousDataHome) {
            ::setenv("XDG_DATA_HOME", previousDataHome->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        std::error_code ec;
        // The overload with an error code does not throw on a file system error, so a failed
        // cleanup does not fail the test.
        fs::remove_all(root, ec);
    }

    void write(const std::string& path, const std::string& content) {
        fs::create_directories(fs::path(path).parent_path());
        // Opening truncates an existing file, and the temporary stream is closed at the end of the
        // statement, so the content is written out before the operation under test reads it.
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // The marker keeps a missing file apart from an empty one, which reads as "".
        if (!in) {
            return "<missing>";
        }
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool exists(const std::string& path) { return fs::exists(path); }

    std::string root;
    std::optional<std::string> previousDataHome;
    std::vector<FileOpQuestion> questions;
    std::vector<FileOpAnswer> answers;
    std::vector<std::string> progressTitles;
    std::vector<std::string> progressFiles;
    int progressCalls = 0;
    int cancelProgressAt = -1;
    std::vector<os::FileResult> errors;
    core::FileOpPrompter previous;
};

TEST_F(TFileOperationTest, DefaultOptions) {
    TFileOperation operation;
    // The whole set is compared, so an additional default option fails here too.
    EXPECT_EQ(operation.Options, (core::TFileOpFlags{core::fofAllowUndo, core::fofFilesOnly}));
    EXPECT_TRUE(operation.FromFiles.empty());
    EXPECT_TRUE(operation.ToFiles.empty());
    EXPECT_TRUE(operation.Title.empty());
}

TEST_F(TFileOperationTest, CopyWildcardsIntoANewFolder) {
    write(root + "src/m8hin.db", "items");
    write(root + "src/H.dat", "h");
    write(root + "src/other.db", "no");
    TFileOperation operation;
    // H.dat is matched by the lower-case pattern h*.*, so matching ignores case. other.db contains
    // an h but starts with neither m nor h, so neither pattern takes it.
    operation.FromFiles = {root + "src/m*h*.*", root + "src/h*.*"};
    operation.ToFiles = {root + "copy/items"};

    auto result = operation.CopyFiles();
    EXPECT_EQ(result.status, FileOpStatus::Done);
    // Both copy and copy/items are missing, yet only one question is asked for the whole path.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].kind, FileOpQuestionKind::MakeFolder);
    EXPECT_EQ(read(root + "copy/items/m8hin.db"), "items");
    EXPECT_EQ(read(root + "copy/items/H.dat"), "h");
    EXPECT_FALSE(exists(root + "copy/items/other.db"));
    EXPECT_EQ(result.files.size(), 2u);

    // Refusing the new folder cancels the whole copy.
    questions.clear();
    answers = {FileOpAnswer::No};
    operation.ToFiles = {root + "copy2"};
    result = operation.CopyFiles();
    EXPECT_EQ(result.status, FileOpStatus::Aborted);
    EXPECT_FALSE(exists(root + "copy2"));

    // With fofNoConfirmMkdir the folder is made without a question.
    questions.clear();
    operation.Options.insert(core::fofNoConfirmMkdir);
    // The scripted No was used up by the refused copy and copy2 still does not exist, so this run
    // meets the same missing folder again.
    EXPECT_TRUE(operation.CopyFiles().ok());
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(read(root + "copy2/H.dat"), "h");
}

TEST_F(TFileOperationTest, ReplaceQuestions) {
    for (const char* name : {"a", "b", "c"}) {
        write(root + "src/" + name, std::string("new ") + name);
        write(root + "dst/" + name, std::string("old ") + name);
    }
    TFileOperation operation;
    operation.FromFiles = {root + "src/*"};
    operation.ToFiles = {root + "dst"};

    // No keeps one file and is not a failure; Yes replaces.
    answers = {FileOpAnswer::No, FileOpAnswer::Yes, FileOpAnswer::Yes};
    // The answers are used in the order a, b, c, so the checks rely on the wildcard delivering the
    // files sorted by name.
    auto result = operation.CopyFiles();
    EXPECT_EQ(result.status, FileOpStatus::Done);
    EXPECT_EQ(read(root + "dst/a"), "old a");
    EXPECT_EQ(read(root + "dst/b"), "new b");
    ASSERT_EQ(result.files.size(), 3u);
    // The file that was kept is still listed with TargetExists, although the overall status is
    // Done and no error was reported.
    EXPECT_EQ(result.files[0].status, os::FileStatus::TargetExists);
    EXPECT_EQ(questions.size(), 3u);
    EXPECT_TRUE(errors.empty());

    // Cancel stops before the file asked about; files before it are done.
    write(root + "dst/a", "old a");
    write(root + "dst/b", "old b");
    write(root + "dst/c", "old c");
    questions.clear();
    // Yes goes to a and Cancel to b; c is never asked about and keeps its old content.
    answers = {FileOpAnswer::Yes, FileOpAnswer::Cancel};
    result = operation.CopyFiles();
    EXPECT_EQ(result.status, FileOpStatus::Aborted);
    EXPECT_EQ(read(root + "dst/a"), "new a");
    EXPECT_EQ(read(root + "dst/b"), "old b");
    EXPECT_EQ(read(root + "dst/c"), "old c");

    // Yes to all is asked once.
    questions.clear();
    answers = {FileOpAnswer::YesToAll};
    EXPECT_TRUE(operation.CopyFiles().ok());
    // The contents alone would not prove YesToAll, because the fixture answers Yes once the script
    // is empty. The single question does.
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(read(root + "dst/c"), "new c");

    // fofNoConfirmation asks nothing.
    write(root + "src/a", "newer a");
    questions.clear();
    operation.Options.insert(core::fofNoConfirmation);
    EXPECT_TRUE(operation.CopyFiles().ok());
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(read(root + "dst/a"), "newer a");
}

TEST_F(TFileOperationTest, RenameOnCollisionKeepsBoth) {
    write(root + "src/est.mi6", "new");
    write(root + "dst/est.mi6", "old");
    // The first copy name is taken as well, which forces the numbered name ending in (2).
    write(root + "dst/est - コピー.mi6", "older copy");
    TFileOperation operation;
    operation.Options.insert(core::fofRenameOnCollision);
    operation.FromFiles = {root + "src/est.mi6"};
    operation.ToFiles = {root + "dst"};
    auto result = operation.CopyFiles();
    EXPECT_EQ(result.status, FileOpStatus::Done);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(read(root + "dst/est.mi6"), "old");
    EXPECT_EQ(read(root + "dst/est - コピー.mi6"), "older copy");
    EXPECT_EQ(read(root + "dst/est - コピー (2).mi6"), "new");
    // No scratch folder is left behind.
    int entries = 0;
    // The iterator also returns hidden entries, so a leftover of any name would raise the count
    // above the two old files and the new copy.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root + "dst")) {
        ++entries;
    }
    EXPECT_EQ(entries, 3);
}

TEST_F(TFileOperationTest, Progress) {
    write(root + "src/a", "a");
    write(root + "src/b", "b");
    TFileOperation operation;
    operation.FromFiles = {root + "src/a", root + "src/b"};
    operation.ToFiles = {root + "dst"};
    operation.Title = "コピー中";
    operation.Options.insert(core::fofNoConfirmMkdir);

    EXPECT_TRUE(operation.CopyFiles().ok());
    // Title is set, but it reaches the progress callback only with fofSimpleProgress, which in
    // turn leaves out the file names. Two files give three calls.
    EXPECT_EQ(progressTitles, (std::vector<std::string>{"", "", ""}));
    // Each file before it is worked on, then the end.
    EXPECT_EQ(progressFiles, (std::vector<std::string>{root + "src/a", root + "src/b", ""}));

    progressTitles.clear();
    progressFiles.clear();
    operation.Options.insert(core::fofSimpleProgress);
    // The targets exist by now, so this run asks about replacing them and gets the fixture's
    // default Yes.
    EXPECT_TRUE(operation.CopyFiles().ok());
    EXPECT_EQ(progressTitles, (std::vector<std::string>{"コピー中", "コピー中", "コピー中"}));
    EXPECT_EQ(progressFiles, (std::vector<std::string>{"", "", ""}));

    progressTitles.clear();
    operation.Options.insert(core::fofSilent);
    EXPECT_TRUE(operation.CopyFiles().ok());
    EXPECT_TRUE(progressTitles.empty());

    // Cancelling the progress aborts before the next file.
    operation.Options.erase(core::fofSilent);
    fs::remove_all(root + "dst");
    // Two runs made three calls each and the silent one none, so progressCalls is 6 and call 7 is
    // refused. Call 6 comes before a, which is copied; call 7 comes before b, which is not.
    cancelProgressAt = progressCalls + 1;
    auto result = operation.CopyFiles();
    EXPECT_EQ(result.status, FileOpStatus::Aborted);
    EXPECT_TRUE(exists(root + "dst/a"));
    EXPECT_FALSE(exists(root + "dst/b"));
}

TEST_F(TFileOperationTest, DeleteToTheTrashOrForGood) {
    write(root + "src/M8HIN.PX", "index");
    write(root + "src/M8TIS.PX", "index");
    write(root + "src/M8TIS.XG0", "secondary");
    TFileOperation operation;
    operation.FromFiles = {root + "src/M*.PX"};

    // Refused confirmation deletes nothing.
    answers = {FileOpAnswer::No};
    EXPECT_EQ(operation.DeleteFiles().status, FileOpStatus::Aborted);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].kind, FileOpQuestionKind::DeleteFiles);
    // One question covers both matching files and carries their number.
    EXPECT_EQ(questions[0].count, 2u);
    EXPECT_TRUE(exists(root + "src/M8HIN.PX"));

    // With the default options the files go to the trash.
    auto result = operation.DeleteFiles();
    EXPECT_EQ(result.status, FileOpStatus::Done);
    EXPECT_FALSE(exists(root + "src/M8HIN.PX"));
    EXPECT_EQ(read(root + "xdg/Trash/files/M8HIN.PX"), "index");

    // Without fofAllowUndo they are gone for good.
    operation.Options = {core::fofNoConfirmation, core::fofFilesOnly};
    operation.FromFiles = {root + "src/M8TIS.*G0"};
    EXPECT_TRUE(operation.DeleteFiles().ok());
    EXPECT_FALSE(exists(root + "src/M8TIS.XG0"));
    EXPECT_FALSE(exists(root + "xdg/Trash/files/M8TIS.XG0"));

    // A pattern that matches nothing is no failure; a named file that is missing is.
    operation.FromFiles = {root + "src/*.rp4"};
    EXPECT_TRUE(operation.DeleteFiles().ok());
    operation.FromFiles = {root + "src/gone.db"};
    result = operation.DeleteFiles();
    EXPECT_EQ(result.status, FileOpStatus::Failed);
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].status, os::FileStatus::NotFound);
    // errors is not cleared in this test, so a count of one also shows that the refused deletion
    // and the pattern without matches reported nothing.
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(TFileOperationTest, Rename) {
    write(root + "src/work.mi6", "new");
    write(root + "src/est.mi6", "old");
    TFileOperation operation;
    operation.FromFiles = {root + "src/est.mi6"};
    operation.ToFiles = {root + "src/~=変更前_est.mi6"};
    EXPECT_TRUE(operation.RenameFiles().ok());
    EXPECT_EQ(read(root + "src/~=変更前_est.mi6"), "old");

    // A taken name is a failure and both files stay.
    operation.FromFiles = {root + "src/work.mi6"};
    operation.ToFiles = {root + "src/~=変更前_est.mi6"};
    auto result = operation.RenameFiles();
    EXPECT_EQ(result.status, FileOpStatus::Failed);
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].status, os::FileStatus::TargetExists);
    EXPECT_EQ(read(root + "src/work.mi6"), "new");
    EXPECT_EQ(read(root + "src/~=変更前_est.mi6"), "old");

    // Lists of different length are refused before anything happens.
    operation.ToFiles = {};
    result = operation.RenameFiles();
    EXPECT_EQ(result.status, FileOpStatus::Failed);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(result.files.empty());

    // Failures reach the error display unless fofNoErrorUI.
    errors.clear();
    operation.FromFiles = {root + "src/none.mi6"};
    operation.ToFiles = {root + "src/x.mi6"};
    operation.Options.insert(core::fofNoErrorUI);
    result = operation.RenameFiles();
    // at() throws if the list is empty, so a missing entry fails the test instead of reading out
    // of bounds.
    EXPECT_EQ(result.files.at(0).status, os::FileStatus::NotFound);
    EXPECT_TRUE(errors.empty());
}

TEST_F(TFileOperationTest, MultipleTargetsAndMove) {
    write(root + "src/a.txt", "a");
    write(root + "src/b.txt", "b");
    write(root + "dst/b2.txt", "old b2");
    TFileOperation operation;
    operation.Options.insert(core::fofMultiDestFiles);
    operation.Options.insert(core::fofNoConfirmation);
    operation.FromFiles = {root + "src/a.txt", root + "src/b.txt"};
    // With fofMultiDestFiles the lists are paired by position: a.txt goes to a1.txt and b.txt to
    // b2.txt, each target being a full file name.
    operation.ToFiles = {root + "dst/a1.txt", root + "dst/b2.txt"};
    EXPECT_TRUE(operation.CopyFiles().ok());
    EXPECT_EQ(read(root + "dst/a1.txt"), "a");
    EXPECT_EQ(read(root + "dst/b2.txt"), "b");

    // Two sources against one target cannot be paired, so the copy fails as a whole.
    operation.ToFiles = {root + "dst/only-one.txt"};
    EXPECT_EQ(operation.CopyFiles().status, FileOpStatus::Failed);

    // Moving over an existing file replaces it and removes the source.
    write(root + "dst/a.txt", "old a");
    // Execute takes the operation and both lists as arguments but still follows Options: the
    // target is read as a file name, and the old a.txt is replaced without a question.
    auto result = operation.Execute(core::foMove, {root + "src/a.txt"}, {root + "dst/a.txt"});
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(read(root + "dst/a.txt"), "a");
    EXPECT_FALSE(exists(root + "src/a.txt"));
    // Moving to another name.
    result = operation.Execute(core::foMove, {root + "src/b.txt"}, {root + "dst/moved.txt"});
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(read(root + "dst/moved.txt"), "b");
    EXPECT_FALSE(exists(root + "src/b.txt"));
}

TEST_F(TFileOperationTest, CopyNeedsATarget) {
    write(root + "src/a", "a");
    TFileOperation operation;
    operation.FromFiles = {root + "src/a"};
    auto result = operation.CopyFiles();
    EXPECT_EQ(result.status, FileOpStatus::Failed);
    EXPECT_FALSE(result.error.empty());
    // A list holding only an empty name counts as no target, just like an empty list.
    operation.ToFiles = {""};
    EXPECT_EQ(operation.CopyFiles().status, FileOpStatus::Failed);
    // The cast forces in an operation code by number; the answer is a Failed result, not an
    // exception.
    EXPECT_EQ(operation.Execute(static_cast<core::TFileOpCode>(9), {}, {}).status, FileOpStatus::Failed);
}

}  // namespace
