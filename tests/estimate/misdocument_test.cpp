/*
 * Checks how an estimate document names, saves, closes, undoes, recovers and deletes its work,
 * using tables and files in a work folder and a scripted host in place of the windows. The fixture
 * opens one document over the rows of key FrmMis. A test sets the host's answers and chosen file
 * name first, changes rows, calls the document, then looks at what the host recorded, at the
 * header row and at the files. Saved files are read back under a second key such as FrmMis_1, so
 * the original rows and the reloaded ones stand side by side for comparison.
 */
#include "estimate/misdocument.h"

#include <deque>
#include <fstream>

#include "core/itemtree.h"
#include "docfiles/undosnapshot.h"
#include "estimate/gridpatterns.h"
#include "platform/text/datetime.h"
#include "platform/text/errortext.h"
#include "platform/text/pathtext.h"
#include "platform/ui/abort.h"
#include "tests/support/estimaterows.h"
#include "tests/support/failingfilecalls.h"

namespace {

using estimate_test::Row;
using estimate_test::WorkFolderTest;
namespace fs = std::filesystem;

// Stands in for the user and the windows: a test loads the replies beforehand, and the texts and
// dialog requests pile up for later checks. Nothing is cleared between calls on the document, so
// tests look at the last element or at the size.
class FakeDocumentHost : public estimate::MisDocumentHost {
public:
    ui::Answer message(const ui::Message& box) override {
        texts.push_back(box.text);
        // With no reply queued a box is answered Ok, so only tests about a question need to fill
        // the queue. A reply left over would go to the next box, whatever it asks.
        if (answers.empty()) {
            return ui::Answer::Ok;
        }
        const ui::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Returning nullopt plays a cancelled dialog. The request is recorded either way, so a test
    // can check the proposed name without saving. The chosen name stays in force for later dialogs
    // until the test replaces it.
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest& request) override {
        requests.push_back(request);
        return chosen;
    }
    bool undoAvailable() const override { return undo; }
    void setUndoAvailable(bool value) override { undo = value; }
    void setSaveDialogTag(int tag) override { saveTag = tag; }
    int iniFName() const override { return nameSource; }
    std::string backupDir() const override { return backup; }
    // True means the totals do not match, so it blocks a save rather than allowing it.
    bool CheckTotals() override { return totalsMismatch; }
    std::string currentFolder() const override { return folder; }
    void SaveGridLayout() override { ++gridLayoutsSaved; }

    std::deque<ui::Answer> answers;
    std::vector<std::string> texts;
    std::vector<estimate::SaveAsRequest> requests;
    std::optional<std::string> chosen;
    bool undo = false;
    // Starts at a value that neither outcome leaves: the tests find 0 after a completed save and 1
    // after a cancelled dialog, so -1 would show that the document never set it.
    int saveTag = -1;
    int nameSource = 0;
    std::string backup;
    bool totalsMismatch = false;
    int gridLayoutsSaved = 0;
    std::string folder;
};

TEST(MisNames, KeysAndWorkNames) {
    std::set<std::string> open;
    // Captures the set by reference, so assigning a new set to open changes what the same
    // predicate answers.
    const auto taken = [&](const std::string& k) { return open.count(k) > 0; };
    EXPECT_EQ(estimate::UniqueMisKey(taken), "FrmMis");
    // The first free number is taken, not the one after the highest: with the bare key, _1 and _3
    // in use, the gap at _2 is filled.
    open = {"FrmMis", "FrmMis_1", "FrmMis_3"};
    EXPECT_EQ(estimate::UniqueMisKey(taken), "FrmMis_2");
    const double when = *text::encodeDateTime(2025, 3, 4, 5, 6, 7, 0);
    // The stamp is month and day, an underscore, then hour, minute and second, each in two digits:
    // 4 March 05:06:07 gives 0304_050607. The year does not appear.
    EXPECT_EQ(estimate::MakeWorkName("無題1", when), "無題1 0304_050607");
}

TEST(MisNames, SaveNames) {
    struct Case {
        const char* fPass;
        const char* caption;
        bool saveAs;
    };
    // Save As is needed when there is no path, when the extension is not mi6 (compared without
    // regard to case), or when the caption starts with the work file mark ~=, even if the path
    // itself would do.
    const Case cases[] = {
        {"", "無題1", true},
        {"/d/a.mi6", "a", false},
        {"/d/a.MI6", "a", false},
        {"/d/a.mi5", "a", true},  // an older format is saved as a new file
        {"/d/a.mi6", "~=a 0101_000000", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(estimate::NeedsSaveAs(c.fPass, c.caption), c.saveAs) << c.fPass << " " << c.caption;
    }
    // The first argument picks the source: 0 the estimate number, 1 the work's name, 2 no
    // proposal. A current .mi6 path does not alter that choice, as the second case shows.
    EXPECT_EQ(estimate::ProposedSaveName(0, "M-1", "工事", ""), "M-1");
    EXPECT_EQ(estimate::ProposedSaveName(1, "M-1", "工事", "/d/x.mi6"), "工事");
    EXPECT_EQ(estimate::ProposedSaveName(2, "M-1", "工事", ""), "");
    // A path in an older format overrides the chosen source: the file's own name is proposed,
    // still with its old extension, which WithMi6Extension then exchanges.
    EXPECT_EQ(estimate::ProposedSaveName(0, "M-1", "工事", "/d/old.mi4"), "old.mi4");
    EXPECT_EQ(estimate::WithMi6Extension("old.mi4"), "old.mi6");
    EXPECT_EQ(estimate::WithMi6Extension("M-1"), "M-1.mi6");
    // Unlike WithMi6Extension, this completes a name by appending only: a.txt becomes a.txt.mi6,
    // while old.mi4 above became old.mi6. An extension already right in another case is kept as
    // typed.
    EXPECT_EQ(estimate::CompleteSaveName("/d/a"), "/d/a.mi6");
    EXPECT_EQ(estimate::CompleteSaveName("/d/a.Mi6"), "/d/a.Mi6");
    EXPECT_EQ(estimate::CompleteSaveName("/d/a.txt"), "/d/a.txt.mi6");
    EXPECT_TRUE(estimate::HasInvalidFileNameChar("a:b"));
    EXPECT_FALSE(estimate::HasInvalidFileNameChar("見積-1"));
    EXPECT_EQ(estimate::InvalidFileNameWarning("a:b"),
              "a:b にはﾌｧｲﾙ名として使用できない文字が含まれています\r\nﾌｧｲﾙ名には次の文字は使用できません\r\n"
              "    \\ / : , ; * ? \" < > |");
    // The result is the refusal text, or empty when the name is acceptable. 無題 is refused with a
    // number after it too, and a bare extension counts as no name at all.
    EXPECT_EQ(estimate::CheckSaveName("/d/無題3.mi6"), "\r\n無題 はﾌｧｲﾙ名に使用できません");
    EXPECT_EQ(estimate::CheckSaveName("/d/.mi6"), "\r\nﾌｧｲﾙ名を入力してください");
    EXPECT_FALSE(estimate::CheckSaveName("/d/見積.mi6"));
    // The work file lies in the target's own folder, so that it can be renamed over the target; a
    // rename does not cross file systems.
    EXPECT_EQ(estimate::WorkFilePath("/d/見積.mi6"), "/d/~=見積.mi6");
    EXPECT_EQ(estimate::CaptionOfPath("/d/見積.mi6"), "見積");
}

class MisDocumentTest : public WorkFolderTest {
protected:
    // The rows must exist before the document opens its tables and positions on the key. The
    // modified flag is cleared last, so a test starts from an unchanged document whatever the
    // opening steps did to it.
    void SetUp() override {
        addThreeLevelEstimate("FrmMis");
        host_.backup = backupDir();
        doc_.Caption = "無題1";
        doc_.FWorkName = "無題1 0101_120000";
        doc_.OpenTables();
        doc_.PositionOnKey(0);
        doc_.FModified = false;
    }
    std::vector<Row> lines(const std::string& key) { return rowsOf("M8MEISAI.DB", key); }
    // Reads the header through the document's own table, so it shows the record the document
    // currently stands on.
    std::string stored(const char* field) { return doc_.TblKen.field(field).asString(); }
    bool leftovers(const std::string& folder) {
        for (const auto& e : fs::directory_iterator(folder)) {
            // rfind with start position 0 can match only at the beginning, which makes it a prefix
            // test; a ~= further inside a name does not count.
            if (e.path().filename().string().rfind("~=", 0) == 0) {
                return true;
            }
        }
        return false;
    }

    // Must be declared before doc_, which takes a reference to it: members are built in this order
    // and destroyed in reverse, so the host outlives the document.
    FakeDocumentHost host_;
    estimate::MisDocument doc_{*session_, "FrmMis", host_};
};

TEST_F(MisDocumentTest, SaveAsThenReopenGivesTheSameRows) {
    // The name is given without an extension; the save completes it, which is why the stored path
    // below ends in .mi6.
    host_.chosen = file("本社");
    host_.undo = true;
    doc_.FModified = true;
    ASSERT_TRUE(doc_.Save1());  // no path yet: Save As
    ASSERT_EQ(host_.requests.size(), 1u);
    EXPECT_EQ(host_.requests[0].fileName, "M-001.mi6");
    EXPECT_EQ(host_.requests[0].filter, "見積ｿﾞﾙﾃ 6 (*.mi6)|*.mi6|");
    EXPECT_EQ(host_.saveTag, 0);
    EXPECT_FALSE(doc_.FModified);
    // A completed save also withdraws the undo that was available before it.
    EXPECT_FALSE(host_.undo);
    EXPECT_EQ(stored("fPass"), file("本社.mi6"));
    EXPECT_GT(doc_.TblKen.field("fCrDate").asFloat(), 0);
    EXPECT_EQ(doc_.Caption, "本社");
    EXPECT_EQ(host_.gridLayoutsSaved, 1);
    EXPECT_FALSE(leftovers(filesFolder()));

    ASSERT_EQ(docfiles::ReadMi6File(file("本社.mi6"), tables(), "FrmMis_1", {}), 600);
    // The two sets lie under different keys, and the comparison is still expected to report no
    // difference.
    EXPECT_EQ(estimate_test::diffRows(lines("FrmMis_1"), lines("FrmMis")), "");
    EXPECT_EQ(rowsOf("M8KBN.DB", "FrmMis_1").size(), 4u);
    EXPECT_EQ(estimate_test::diffRows(rowsOf("M6memo.db", "FrmMis_1"), rowsOf("M6memo.db", "FrmMis")), "");
}

// A file whose name is Shift-JIS (copied from Windows) is saved over under its own bytes, and its
// caption is readable.
TEST_F(MisDocumentTest, AFileNameThatIsNotUtf8IsSavedUnderItsOwnBytes) {
    const std::string sjis = file("\x8C\xA9\x90\xCF.mi6");  // 見積.mi6 in CP932
    host_.chosen = sjis;
    ASSERT_TRUE(doc_.SaveAs1());
    // The header keeps the path as readable text, not as the raw bytes. The next save therefore
    // has to find its way back from that text to the same file.
    EXPECT_EQ(stored("fPass"), text::pathToText(sjis));
    EXPECT_EQ(doc_.Caption, "見積");
    const std::string first = readBytes(sjis);
    ASSERT_FALSE(first.empty());

    doc_.TblKen.edit();
    doc_.TblKen.field("fKMei").setString("別の工事");
    doc_.TblKen.post();
    ASSERT_TRUE(doc_.Save1());  // overwrite: no dialog
    EXPECT_EQ(host_.requests.size(), 1u);
    EXPECT_NE(readBytes(sjis), first);
    // Still one file in the folder: writing under the converted text instead of the original bytes
    // would have added a second one.
    EXPECT_EQ(std::distance(fs::directory_iterator(filesFolder()), fs::directory_iterator()), 1);
    // Asked on behalf of another key, the raw path must be recognised as the one FrmMis holds,
    // although the header stores it in its text form.
    EXPECT_TRUE(estimate::EstimateOpenFrom(tables(), "FrmMis_1", sjis));
    EXPECT_EQ(estimate::CaptionOfPath(stored("fPass")), "見積");
}

// An estimate in no file yet (a new one, or a duplicate, whose 見積No. is its original's) is
// offered its 見積No. as a file name only while the folder holds no such file; else its window's
// name.
TEST_F(MisDocumentTest, AnEstimateInNoFileIsNotOfferedAFileTheFolderHolds) {
    doc_.TblKen.edit();
    doc_.TblKen.field("fMisNo2").setString("HE-2701");
    doc_.TblKen.post();
    ASSERT_EQ(stored("fPass"), "");
    host_.folder = filesFolder();
    // The dialog is cancelled both times, so the document stays without a path and only the
    // proposals are compared.
    host_.chosen = std::nullopt;
    EXPECT_FALSE(doc_.SaveAs1());
    ASSERT_EQ(host_.requests.size(), 1u);
    EXPECT_EQ(host_.requests.back().fileName, "HE-2701.mi6");
    { std::ofstream(file("he-2701.MI6")) << "saved before"; }
    // The file now present differs from the proposal in case only (he-2701.MI6 against
    // HE-2701.mi6) and still counts as the same name, so the caption is offered instead.
    EXPECT_FALSE(doc_.SaveAs1());
    ASSERT_EQ(host_.requests.size(), 2u);
    EXPECT_EQ(host_.requests.back().fileName, doc_.Caption + ".mi6");
    // Guards the check above: if the caption equalled the number, both proposals would look alike
    // and prove nothing.
    EXPECT_NE(doc_.Caption, "HE-2701");
}

TEST_F(MisDocumentTest, OverwriteSaveReplacesTheFileInOneStep) {
    host_.chosen = file("本社.mi6");
    ASSERT_TRUE(doc_.SaveAs1());
    const std::string before = readBytes(file("本社.mi6"));
    doc_.TblKen.edit();
    doc_.TblKen.field("fKMei").setString("別館改修工事");
    doc_.TblKen.post();
    // Posting the header through the document's table is enough to set the flag; the test does not
    // set it by hand.
    EXPECT_TRUE(doc_.FModified);
    ASSERT_TRUE(doc_.Save1());
    EXPECT_EQ(host_.requests.size(), 1u);  // no second dialog
    EXPECT_FALSE(doc_.FModified);
    EXPECT_NE(readBytes(file("本社.mi6")), before);
    EXPECT_GT(doc_.TblKen.field("fEdDate").asFloat(), 0);
    EXPECT_FALSE(leftovers(filesFolder()));
    ASSERT_EQ(docfiles::ReadMi6File(file("本社.mi6"), tables(), "FrmMis_1", {}), 600);
    EXPECT_EQ(rowsOf("M8KENMEI.DB", "FrmMis_1")[0].at("fKMei"), db::Value("別館改修工事"));
}

// Names at the file system's limit save, first as a new file and then over it: the work file's
// name is shortened, never the target's, and nothing is left beside the file.
TEST_F(MisDocumentTest, NamesAtTheFileSystemLimitSave) {
    for (const std::size_t length : {253u, 254u, 255u}) {
        SCOPED_TRACE(length);
        // Four characters go to the extension, so 255 means 251 letters and .mi6. The ~= prefix
        // adds two: a name of 253 gives a work name of exactly 255, while 254 and 255 would run
        // over the usual limit of 255 and need the shortening.
        const std::string name = std::string(length - 4, 'b') + ".mi6";
        host_.chosen = file(name);
        ASSERT_TRUE(doc_.SaveAs1()) << testing::PrintToString(host_.texts);
        ASSERT_TRUE(doc_.Save1()) << testing::PrintToString(host_.texts);
        EXPECT_FALSE(leftovers(filesFolder()));
        ASSERT_EQ(docfiles::ReadMi6File(file(name), tables(), "FrmMis_1", {}), 600);
        // The next round reads into the same key, so the rows loaded here have to go first.
        ASSERT_NO_THROW(core::DeleteEstimateRows({*session_, "ZOLTINI6", *session_, "ZOLTINI6"}, "FrmMis_1"));
        fs::remove(file(name));
    }
}

TEST_F(MisDocumentTest, AFailedSaveLeavesTheOriginalFileIntact) {
    host_.chosen = file("本社.mi6");
    ASSERT_TRUE(doc_.SaveAs1());
    const std::string before = readBytes(file("本社.mi6"));
    // The work file's place is taken by a folder that cannot be replaced.
    fs::create_directories(file("~=本社.mi6") + "/x");
    doc_.FModified = true;
    // By the time Abort is thrown the host has already shown the reason, so the text can be
    // checked afterwards.
    EXPECT_THROW(doc_.Save1(), ui::Abort);
    EXPECT_EQ(host_.texts.back(),
              "ファイルの上書きに失敗しました。ワークファイルを作成できませんでした。\r\nファイルを保存できま"
              "せん: " +
                  file("~=本社.mi6") + " (フォルダです)");
    // The flag must survive a failed save, since CanClose asks about saving only while it is set.
    EXPECT_TRUE(doc_.FModified);
    EXPECT_EQ(readBytes(file("本社.mi6")), before);
    EXPECT_TRUE(fs::is_directory(file("~=本社.mi6") + "/x"));
}

// Every system call of a save made to fail in turn, on a full disk and on a failing device: the
// file is the old one or the new one whole, nothing is left beside it, the failure is told with
// its reason in words, and a save told done is on disk.
TEST_F(MisDocumentTest, EveryFailingCallOfASaveLeavesTheOldFileOrTheNewOneWhole) {
    const std::string target = file("本社.mi6");
    host_.chosen = target;
    ASSERT_TRUE(doc_.SaveAs1());
    const std::string before = readBytes(target);
    doc_.TblKen.edit();
    doc_.TblKen.field("fKMei").setString("別館改修工事");
    doc_.TblKen.post();

    constexpr std::string_view kMessage =
        "ファイルの上書きに失敗しました。ワークファイルを作成できませんでした。";
    // A trial save with no failure set up yields two things: the number of system calls to go
    // through, and the exact bytes of the new content to compare with.
    docfiles::Mi6WriteOptions options;
    testsupport::FailingFileCalls counting;
    options.calls = &counting;
    estimate::WriteThroughWorkFile(tables(), "FrmMis", file("counted.mi6"), options, kMessage);
    const std::string after = readBytes(file("counted.mi6"));
    // Removed so that the target is alone in the folder; the loop below counts one entry to prove
    // that no work file stays behind.
    fs::remove(file("counted.mi6"));
    ASSERT_NE(after, before);
    // The work file's writes, flush, close, rename and folder flush; the rename over the target and
    // the folder flush.
    ASSERT_GE(counting.count(), 7);

    for (const int err : {ENOSPC, EIO}) {
        // Calls are numbered from 1, so the last one counted is included.
        for (int n = 1; n <= counting.count(); ++n) {
            SCOPED_TRACE(testing::Message() << "errno " << err << ", call " << n);
            // Puts the old content back, because the round before may have ended with the new file
            // in place.
            writeBytes(target, before);
            testsupport::FailingFileCalls calls(n, err);
            options.calls = &calls;
            std::string told;
            try {
                estimate::WriteThroughWorkFile(tables(), "FrmMis", target, options, kMessage);
            } catch (const estimate::SaveFailed& e) {
                told = e.what();
            }
            const std::string now = readBytes(target);
            // Both contents are allowed because the outcome depends on the call: before the rename
            // over the target the old file stands, while a failure in the folder flush after it
            // finds the new file already there and is still reported.
            EXPECT_TRUE(now == before || now == after) << now.size();
            EXPECT_EQ(std::distance(fs::directory_iterator(filesFolder()), fs::directory_iterator()), 1);
            ASSERT_FALSE(told.empty()) << "a failing call was not told";
            // The wording depends on the stage: one text for making the work file, another for the
            // rename.
            EXPECT_TRUE(told.starts_with(kMessage) || told.starts_with("ファイル名の変更に失敗しました。"))
                << told;
            EXPECT_NE(told.find(text::systemErrorText(err)), std::string::npos) << told;
        }
    }
    // With no call failing the save is told done and is on disk.
    testsupport::FailingFileCalls none;
    options.calls = &none;
    estimate::WriteThroughWorkFile(tables(), "FrmMis", target, options, kMessage);
    EXPECT_EQ(readBytes(target), after);
    EXPECT_TRUE(none.durable());
}

TEST_F(MisDocumentTest, AReadOnlyTargetIsNotWritten) {
    host_.chosen = file("本社.mi6");
    ASSERT_TRUE(doc_.SaveAs1());
    const std::string before = readBytes(file("本社.mi6"));
    // Only the file loses its write permission, the folder keeps it. On POSIX systems a rename
    // over the file would still succeed, so the document has to refuse by itself.
    fs::permissions(file("本社.mi6"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    doc_.TblKen.edit();
    doc_.TblKen.field("fKMei").setString("変更");
    doc_.TblKen.post();
    // A read-only target is answered with a message and false, not with Abort as a failed write
    // is.
    EXPECT_FALSE(doc_.Save1());
    EXPECT_EQ(host_.texts.back(),
              "このファイルは読み取り専用ファイルです。読み取り専用ファイルには保存できません。");
    EXPECT_TRUE(doc_.FModified);
    EXPECT_EQ(readBytes(file("本社.mi6")), before);
    EXPECT_FALSE(leftovers(filesFolder()));
}

TEST_F(MisDocumentTest, SaveAsRefusals) {
    // A proposal with a character no file name may hold becomes 無題.
    doc_.TblKen.edit();
    doc_.TblKen.field("fMisNo2").setString("A:1");
    doc_.TblKen.post();
    host_.chosen = std::nullopt;
    EXPECT_FALSE(doc_.SaveAs1());
    EXPECT_EQ(host_.requests.back().fileName, "無題.mi6");
    EXPECT_EQ(host_.texts.back(), estimate::InvalidFileNameWarning("A:1"));
    EXPECT_EQ(host_.saveTag, 1);

    // From here the name comes from the dialog, not from a proposal. A bad one is not replaced by
    // 無題 but ends the save with Abort.
    host_.chosen = file("無題2");
    EXPECT_THROW(doc_.SaveAs1(), ui::Abort);
    EXPECT_EQ(host_.texts.back(), "\r\n無題 はﾌｧｲﾙ名に使用できません");
    host_.chosen = file(".mi6");
    EXPECT_THROW(doc_.SaveAs1(), ui::Abort);
    EXPECT_EQ(host_.texts.back(), "\r\nﾌｧｲﾙ名を入力してください");

    // A file another window holds.
    addWork("M8KENMEI.DB", {{"fMisNo", "FrmMis_1"}, {"fPass", file("他.mi6")}});
    // Only a header row under another key names this path and no such file exists, so the refusal
    // comes from the tables, not from the disk.
    host_.chosen = file("他.mi6");
    EXPECT_THROW(doc_.SaveAs1(), ui::Abort);
    EXPECT_EQ(host_.texts.back(), "ﾌｧｲﾙ 他.mi6 は既に開かれています");
    EXPECT_FALSE(fs::exists(file("他.mi6")));

    // The totals are checked before the dialog: the count of requests does not grow, and the
    // result is false without an Abort.
    host_.totalsMismatch = true;
    const auto asked = host_.requests.size();
    EXPECT_FALSE(doc_.SaveAs1());
    EXPECT_EQ(host_.requests.size(), asked);
    EXPECT_TRUE(doc_.FModified);
}

// Without an estimate number (or with the registry's "no proposal") the window's own name is
// proposed, never nothing: an empty proposal let the dialog offer the file of another estimate.
TEST_F(MisDocumentTest, SaveAsProposesTheWindowsOwnNameWhenThereIsNothingElse) {
    doc_.TblKen.edit();
    doc_.TblKen.field("fMisNo2").clear();
    doc_.TblKen.post();
    host_.chosen = std::nullopt;
    // Source 0 finds the number cleared and source 2 proposes nothing by definition; both end at
    // the caption 無題1.
    for (const int source : {0, 2}) {
        host_.nameSource = source;
        EXPECT_FALSE(doc_.SaveAs1());
        EXPECT_EQ(host_.requests.back().fileName, "無題1.mi6") << source;
    }
}

TEST_F(MisDocumentTest, CloseQuestion) {
    EXPECT_TRUE(doc_.CanClose());  // nothing changed: no question
    EXPECT_TRUE(host_.texts.empty());

    // The four ways out differ: Cancel throws Abort, No returns true without saving, Yes with a
    // cancelled dialog returns false, and Yes with a completed save returns true. A caller may
    // close the window only on true.
    doc_.FModified = true;
    host_.answers = {ui::Answer::Cancel};
    EXPECT_THROW(doc_.CanClose(), ui::Abort);
    EXPECT_EQ(host_.texts.back(), "\r\n'無題1' は変更されています。保存しますか？");

    host_.answers = {ui::Answer::No};
    EXPECT_TRUE(doc_.CanClose());

    // Yes, then the save dialog is cancelled: the window stays with its rows.
    host_.answers = {ui::Answer::Yes};
    host_.chosen = std::nullopt;
    EXPECT_FALSE(doc_.CanClose());
    EXPECT_EQ(host_.saveTag, 1);

    // A totals mismatch after Yes ends in Abort, although SaveAs1 called directly reports the same
    // case with false.
    host_.answers = {ui::Answer::Yes};
    host_.totalsMismatch = true;
    EXPECT_THROW(doc_.CanClose(), ui::Abort);
    host_.totalsMismatch = false;

    host_.answers = {ui::Answer::Yes};
    host_.chosen = file("閉じる");
    EXPECT_TRUE(doc_.CanClose());
    EXPECT_TRUE(fs::exists(file("閉じる.mi6")));
}

TEST_F(MisDocumentTest, UndoAfterAMultiLineChangeAndUndoAgain) {
    const auto original = lines("FrmMis");
    // The snapshot has to be taken before the rows change, since it is what Undo brings back.
    docfiles::WriteUndoSnapshot(tables(), "FrmMis", 1);
    host_.undo = true;
    {
        // Works through a separate table object, closed in by this block so that it is gone before
        // the rows are read again. With the line added below there is one deletion, one edit and
        // one insertion, so undo has to restore, revert and remove.
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value("FrmMis"), db::Value(1), db::Value(2)}));
        t.del();
        ASSERT_TRUE(t.findKey({db::Value("FrmMis"), db::Value(3), db::Value(1)}));
        t.edit();
        t.field("fMei").setString("照明（変更）");
        t.post();
    }
    addLine("FrmMis", 3, 2, "1004", "配線", 0, "5000", "3000");
    const auto changed = lines("FrmMis");
    ASSERT_NE(estimate_test::diffRows(changed, original), "");

    ASSERT_TRUE(doc_.Undo());
    EXPECT_EQ(estimate_test::diffRows(lines("FrmMis"), original), "");
    // Undo stays available because it exchanges the rows with the snapshot: the state just left
    // becomes the one the next call returns to.
    EXPECT_TRUE(host_.undo);
    ASSERT_TRUE(doc_.Undo());  // the second undo returns to the change
    EXPECT_EQ(estimate_test::diffRows(lines("FrmMis"), changed), "");

    // The host's flag alone decides: with it off, Undo returns false and leaves the rows as they
    // are.
    host_.undo = false;
    EXPECT_FALSE(doc_.Undo());
    EXPECT_EQ(estimate_test::diffRows(lines("FrmMis"), changed), "");
}

TEST_F(MisDocumentTest, EveryHeaderPostRewritesTheRecoveryCopy) {
    // The copy is named after FWorkName with ~= in front and .mi6 behind. The folder is joined by
    // plain concatenation, so backupDir() has to end with a separator.
    const std::string copy = backupDir() + "~=無題1 0101_120000.mi6";
    EXPECT_FALSE(fs::exists(copy));
    doc_.TblKen.edit();
    doc_.TblKen.field("fKMei").setString("回復");
    doc_.TblKen.post();
    ASSERT_TRUE(fs::exists(copy));
    ASSERT_EQ(docfiles::ReadMi6File(copy, tables(), "FrmMis_9", {}), 600);
    EXPECT_EQ(rowsOf("M8KENMEI.DB", "FrmMis_9")[0].at("fKMei"), db::Value("回復"));

    doc_.FWorkName = "~=作業 0101_120000";  // a document from a work file gets no copy
    EXPECT_FALSE(doc_.WriteRecovery());
}

TEST_F(MisDocumentTest, PendingEditsAreSettledBeforeASave) {
    doc_.RangeLines(3);
    // The appended line is deliberately left unposted, so the save meets a table still in the
    // middle of an edit.
    doc_.TblMei.append();
    doc_.TblMei.field("fMisNo").setString("FrmMis");
    doc_.TblMei.field("fKouNo").setInteger(3);
    doc_.TblMei.field("fGyoNo").setInteger(5);
    host_.chosen = file("a");
    // The document has no path yet, so Save1 goes through the dialog and needs the chosen name set
    // above.
    ASSERT_TRUE(doc_.Save1());
    EXPECT_EQ(doc_.TblMei.state(), db::TableState::Browse);
    EXPECT_EQ(rowsOf("M8MEISAI.DB", "FrmMis").size(), 6u);  // a new line without a code is dropped
}

TEST_F(MisDocumentTest, DeletingRowsLeavesOtherEstimates) {
    addThreeLevelEstimate("FrmMis_1");
    // Gives the key a row in the grid table as well, beyond the rows the helper adds for an
    // estimate.
    addWork("M7Grid.DB", {{"fMisNo", "FrmMis"}, {"fPHyo", 1}, {"fNo", 1}, {"fFldName", "fHinCD"}});
    doc_.DeleteRows();
    EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);
    // The 4 and the 6 match the M8KBN.DB and M8MEISAI.DB rows other tests count for such an
    // estimate. The two keys share a beginning, so deleting by prefix instead of by the whole key
    // would lose these rows.
    EXPECT_EQ(rowCountOfKey("FrmMis_1"), 1u + 1u + 4u + 6u);
}

}  // namespace

namespace {

TEST(MisTotals, MismatchMessages) {
    // Code 0 selects the text about the grand total; another code, such as 12, is named in the
    // text as the work item whose lines do not add up.
    EXPECT_EQ(estimate::TotalsMismatchMessage(0),
              "総合計と明細の合計が違います。\r\n明細を修正するか再計算を行ってください。");
    EXPECT_EQ(estimate::TotalsMismatchMessage(12),
              "工事項目計（コード= 12）と明細の合計が違います。\r\n明細を修正するか再計算を行ってください。");
}

// The grid's layout rows as the estimate file keeps them: every column under the pattern shown, a
// colour the row does not have written as 0.
TEST(FileGridColumns, EveryRowUnderThePatternShown) {
    // The two colours change places on the way: fKin has 0x0000FF then 0x00FFFF here and the
    // reverse in the expected column. fMei, with only its second colour set, shows that the 0 for
    // a missing one moves along with it.
    const std::vector<docfiles::LayoutRow> rows = {
        {"fGyoNo", 30, true, std::nullopt, std::nullopt, docfiles::kTitleLeft},
        {"fKin", 80, false, 0x0000FF, 0x00FFFF, 1},
        {"fMei", 200, false, std::nullopt, 0x00FF00, 2},
    };
    const std::vector<docfiles::GridColumn> expected = {
        {12, "fGyoNo", 30, true, 0, 0, docfiles::kTitleLeft},
        {12, "fKin", 80, false, 0x00FFFF, 0x0000FF, 1},
        {12, "fMei", 200, false, 0x00FF00, 0, 2},
    };
    EXPECT_EQ(estimate::FileGridColumns(12, rows), expected);
    EXPECT_TRUE(estimate::FileGridColumns(1, {}).empty());
}

}  // namespace
