/*
 * Runs two dialogs without showing them: TFrmCvt1 converts an estimate to another format,
 * TFrExpRep takes embedded layouts out of a saved one. A test fills the work tables or saves an
 * estimate file, replaces the dialog's SaveDialog1 callback, calls the click methods directly,
 * then compares the files written and the message texts collected. An AnsweredBoxes object has to
 * be alive while a box may come up, since it supplies the answer. FormCreate has to run before the
 * list of TFrExpRep is examined.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>
#include <optional>

#include "docfiles/tfrexprep.h"
#include "docfiles/tfrmcvt1.h"
#include "docfiles/zeio6.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"
#include "tests/support/worktables.h"

// Qt's fontconfig font engine keeps the fallback-font patterns it matched for Japanese text and
// never frees them; the leak checker ignores allocations made inside fontconfig only.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    // The pattern is matched against the module name, one pattern to a line. The function is weak,
    // so a definition elsewhere in the program replaces it instead of clashing at link time.
    return "leak:libfontconfig.so\n";
}
#endif

// The two dialogs of the estimate window's file menu, run with their save dialogs and message
// boxes answered by the test.
namespace {

using docfiles::SaveRequest;

// Gives one fixed answer to message boxes and keeps their texts in the order they came. The
// callback captures this, so the object must stay where it was built; the destructor drops the
// callback while texts still exists.
class AnsweredBoxes {
public:
    explicit AnsweredBoxes(ui::Answer answer) {
        boxAnswers_.emplace([this, answer](const ui::Message& m) {
            texts.push_back(m.text);
            return answer;
        });
    }
    ~AnsweredBoxes() { boxAnswers_.reset(); }
    std::vector<std::string> texts;

private:
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

class Dialogs : public WorkFolderTest {
protected:
    void SetUp() override {
        testsupport::EnsureApplication("test_docfiles_ui");
        WorkFolderTest::SetUp();
    }
    const std::string key = "FrmMis";
    // One header row naming two layouts, both ticked, and a single line in item 0. The two ticks
    // are what the oldest format reports as 2個.
    void addEstimate() {
        addRow("M8KENMEI.DB", {{"fMisNo", key}, {"fKMei", "本社"}, {"fPPat1", "one"}, {"fPPat2", "two"}},
               {{"fPPatS1", true}, {"fPPatS2", true}});
        addRow("M8MEISAI.DB", {{"fMisNo", key}, {"fKouNo", 0}, {"fGyoNo", 1}, {"fHinCD", "1001"}});
    }
    docfiles::ConvertSource source() { return {tables(), key, {}, {}}; }
};

// The extension of the returned name picks the writer, and a name without one takes that of the
// chosen kind. So kind 3 with conv writes conv.bk2, while kind 0 with up.MI3 writes 346-byte
// records under that very name. The record sizes differ between the cases, so a file from the
// wrong writer shows in its length.
TEST_F(Dialogs, ConversionWritesWithTheWriterOfTheChosenName) {
    addEstimate();
    AnsweredBoxes boxes(ui::Answer::Ok);
    struct Case {
        int kind;
        const char* typed;  // nullptr: the save dialog is cancelled
        const char* written;
        std::size_t recordSize;
    };
    const Case cases[] = {
        {3, "conv", "conv.bk2", 539},       {5, "conv", "conv.ne1", 546}, {0, "up.MI3", "up.MI3", 346},
        {2, "other.bk1", "other.bk1", 514}, {1, "conv", "conv.mi4", 586},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        docfiles::TFrmCvt1 dialog(source());
        dialog.SaveDialog1FileName = "est.mi6";
        dialog.selectKind(c.kind);
        std::vector<SaveRequest> asked;
        dialog.SaveDialog1 = [&](QWidget*, const SaveRequest& r) -> std::optional<std::string> {
            asked.push_back(r);
            return file(c.typed);
        };
        EXPECT_TRUE(dialog.Button1Click());
        ASSERT_EQ(asked.size(), 1u);
        const std::string ext(docfiles::kConvertKinds[c.kind].extension);
        EXPECT_EQ(asked[0].fileName, "est" + ext);
        EXPECT_EQ(asked[0].defaultExt, ext.substr(1));
        const std::string bytes = readBytes(file(c.written));
        // Zero bytes would pass the remainder check below, so emptiness is ruled out first. With a
        // single record, the index recordSize would hit the string's terminating zero and fail the
        // comparison with 1.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.size() % c.recordSize, 0u);
        EXPECT_EQ(bytes[c.recordSize], 1);  // the second record is the terms record
    }
    // Only the oldest format cannot keep the estimate's ticked report files, and says so.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("保存するﾚﾎﾟｰﾄﾌｧｲﾙ (2個)"), std::string::npos) << boxes.texts[0];
}

// A refused attempt must leave the dialog usable, so both attempts run on the same object. The
// single box counted at the end belongs to x.txt, which shows that cancelling the save dialog
// raises none.
TEST_F(Dialogs, ConversionStaysOpenOnCancelAndOnANameOfNoKind) {
    addEstimate();
    AnsweredBoxes boxes(ui::Answer::Ok);
    docfiles::TFrmCvt1 dialog(source());
    dialog.SaveDialog1FileName = "est.mi6";
    dialog.selectKind(4);
    dialog.SaveDialog1 = [](QWidget*, const SaveRequest&) { return std::optional<std::string>(); };
    EXPECT_FALSE(dialog.Button1Click());
    EXPECT_EQ(dialog.selectedKind(), 4);

    dialog.SaveDialog1 = [this](QWidget*, const SaveRequest&) { return std::optional(file("x.txt")); };
    EXPECT_FALSE(dialog.Button1Click());
    EXPECT_FALSE(fs::exists(file("x.txt")));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], docfiles::kNoKindMessage);
}

// Two layouts are named but one is ticked, so the message counts 1個; of the two items one has a
// layout number, giving 1項目. The names of conditions 5 and 6 are quoted, the content in fGaiyo is
// not.
TEST_F(Dialogs, TheOldestFormatSaysWhatItLeavesOutBeforeItWrites) {
    addRow("M8KENMEI.DB",
           {{"fMisNo", key},
            {"fJyo5", "概　要"},
            {"fJyo6", "支払条件"},
            {"fGaiyo", "外壁改修"},
            {"fPPat1", "one"},
            {"fPPat2", "two"}},
           {{"fPPatS1", true}});
    addRow("M8MEISAI.DB", {{"fMisNo", key},
                           {"fKouNo", 0},
                           {"fGyoNo", 1},
                           {"fHinCD", "1001"},
                           {"fImage", std::string("BM\x01\x02", 4)}});
    addRow("M8MEISAI.DB",
           {{"fMisNo", key}, {"fKouNo", 0}, {"fGyoNo", 2}, {"fHinCD", "1002"}, {"fURL", "http://x/"}});
    addRow("M8MEISAI.DB",
           {{"fMisNo", key}, {"fKouNo", 0}, {"fGyoNo", 3}, {"fHinCD", "91004"}, {"fGyoKu", 11}});
    addRow("M8KBN.DB", {{"fMisNo", key}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}, {"fPNo", 0}});
    addRow("M8KBN.DB",
           {{"fMisNo", key}, {"fKouNo", 1}, {"fFLG", 1}, {"fOKouNo", 0}, {"fPNo", 0}, {"fLayout", 3}});
    const std::string said =
        "見積ゾルテV3 の形式には次の内容を保存できません。\r\n"
        "\r\n・明細行の画像 (1行)\r\n・明細行のURL (1行)\r\n・入金行 (1行)\r\n・工事項目の明細ﾚｲｱｳﾄ (1項目)"
        "\r\n・条件名５・６とその内容 (概　要、支払条件)\r\n・保存するﾚﾎﾟｰﾄﾌｧｲﾙ (1個)"
        "\r\n\r\nこれらを除いて変換しますか？";
    // Builds a new dialog for each call, so a kind chosen earlier cannot carry over. The caller
    // must have its AnsweredBoxes in place first.
    const auto run = [&](int kind, const char* name) {
        docfiles::TFrmCvt1 dialog(source());
        dialog.SaveDialog1FileName = "est.mi6";
        dialog.selectKind(kind);
        dialog.SaveDialog1 = [&](QWidget*, const SaveRequest&) { return std::optional(file(name)); };
        return dialog.Button1Click();
    };
    {
        // Cancelled: nothing is written and the dialog stays open.
        AnsweredBoxes boxes(ui::Answer::Cancel);
        EXPECT_FALSE(run(docfiles::kOldFormatKind, "old.mi3"));
        EXPECT_EQ(boxes.texts, std::vector<std::string>{said});
        EXPECT_FALSE(fs::exists(file("old.mi3")));
    }
    {
        AnsweredBoxes boxes(ui::Answer::Ok);
        EXPECT_TRUE(run(docfiles::kOldFormatKind, "old.mi3"));
        EXPECT_EQ(boxes.texts, std::vector<std::string>{said});
        EXPECT_EQ(readBytes(file("old.mi3")).size() % 346, 0u);
        // The version-5 format keeps all of it and asks nothing.
        EXPECT_TRUE(run(0, "new.mi5"));
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
}

// Cancel is the answer that would stop a conversion, so a question asked here would also make
// Button1Click return false and leave no file.
TEST_F(Dialogs, TheOldestFormatAsksNothingOfAnEstimateItHoldsWhole) {
    addRow("M8KENMEI.DB", {{"fMisNo", key}, {"fKMei", "本社"}});
    addRow("M8MEISAI.DB", {{"fMisNo", key}, {"fKouNo", 0}, {"fGyoNo", 1}, {"fHinCD", "1001"}});
    AnsweredBoxes boxes(ui::Answer::Cancel);
    docfiles::TFrmCvt1 dialog(source());
    dialog.selectKind(docfiles::kOldFormatKind);
    dialog.SaveDialog1 = [this](QWidget*, const SaveRequest&) { return std::optional(file("whole.mi3")); };
    EXPECT_TRUE(dialog.Button1Click());
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(fs::exists(file("whole.mi3")));
}

// Adds a saved estimate to take layouts from. The sources lie in rep and the targets in out, so a
// file found in out was put there by the dialog or by the test itself.
class ExtractDialog : public Dialogs {
protected:
    // An estimate saved as .mi6 with the layouts "one.rp5" and "two.rp5" embedded.
    std::string savedEstimate() {
        // The names one and two in the header row match the .rp5 files written below. The layouts
        // differ in content and length, so a mix-up shows when they are read back.
        addEstimate();
        const fs::path rep = root_ / "rep";
        fs::create_directories(rep);
        writeBytes((rep / "one.rp5").string(), "first layout");
        writeBytes((rep / "two.rp5").string(), std::string(1200, 't'));
        const std::string path = file("est.mi6");
        docfiles::Mi6WriteOptions options;
        options.repDir = rep.string() + "/";
        docfiles::WriteMi6File(path, tables(), key, options);
        fs::create_directories(root_ / "out");
        return path;
    }
    std::string out() const { return (root_ / "out").string(); }
};

// FormCreate lists both layouts checked. The two buttons are enabled while at least one row is
// checked, which the test follows from two marks to none to one. It ends with two.rp5 as the sole
// checked row, and the extraction below relies on that.
TEST_F(ExtractDialog, ListsCheckedAndFollowsTheCheckMarks) {
    docfiles::TFrExpRep dialog(savedEstimate(), out());
    dialog.FormCreate();
    ASSERT_EQ(dialog.List1->count(), 2);
    EXPECT_EQ(dialog.List1->item(0)->text(), QStringLiteral("one.rp5"));
    EXPECT_EQ(dialog.List1->item(1)->text(), QStringLiteral("two.rp5"));
    EXPECT_TRUE(dialog.IsReportChecked("one.rp5"));
    EXPECT_TRUE(dialog.BtOk->isEnabled());
    EXPECT_TRUE(dialog.BtSaveAs->isEnabled());
    dialog.List1->item(0)->setCheckState(Qt::Unchecked);
    dialog.List1->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(dialog.BtOk->isEnabled());
    EXPECT_FALSE(dialog.BtSaveAs->isEnabled());
    dialog.List1->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(dialog.BtOk->isEnabled());
    EXPECT_TRUE(dialog.BtSaveAs->isEnabled());

    // 展開: the checked file only; an existing target is replaced after Yes.
    writeBytes(out() + "/two.rp5", "old");
    // The three bytes of old must give way to the 1200 stored ones. One box is expected, because
    // one.rp5 is unchecked and raises no question.
    AnsweredBoxes boxes(ui::Answer::Yes);
    EXPECT_TRUE(dialog.ExtractReports());
    EXPECT_EQ(readBytes(out() + "/two.rp5"), std::string(1200, 't'));
    EXPECT_FALSE(fs::exists(out() + "/one.rp5"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], out() + "/two.rp5は既に存在します。上書きしますか？");
}

// Save As asks once for each checked layout, in list order. A cancelled name skips that layout,
// and the dialog still ends as accepted.
TEST_F(ExtractDialog, SaveAsAsksForEachNameAndNeverSavedListsNothing) {
    docfiles::TFrExpRep dialog(savedEstimate(), out());
    dialog.FormCreate();
    std::vector<SaveRequest> asked;
    dialog.SaveDialog1 = [&](QWidget*, const SaveRequest& r) -> std::optional<std::string> {
        asked.push_back(r);
        if (asked.size() == 1) {
            return std::nullopt;  // the first is skipped alone
        }
        return out() + "/renamed.rp5";
    };
    dialog.BtSaveAsClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].fileName, out() + "/one.rp5");
    EXPECT_EQ(asked[0].filter, "ﾚﾎﾟｰﾄﾌｧｲﾙ(*.rp5)");
    EXPECT_EQ(asked[0].defaultExt, "rp5");
    EXPECT_EQ(readBytes(out() + "/renamed.rp5"), std::string(1200, 't'));

    docfiles::TFrExpRep never("", out());
    never.FormCreate();
    EXPECT_EQ(never.List1->count(), 0);
    EXPECT_FALSE(never.BtOk->isEnabled());
    EXPECT_FALSE(never.BtSaveAs->isEnabled());
    EXPECT_EQ(never.EdFld->text().toStdString(), out());
    EXPECT_EQ(never.LbNone->text().toStdString(), "この見積書はまだ保存されていません。");
    // isVisibleTo is used because the dialogs are not shown here; isVisible would be false for
    // their labels whatever their state.
    EXPECT_FALSE(dialog.LbNone->isVisibleTo(&dialog));

    // A saved estimate without layouts says how they get in.
    const std::string bare = file("bare.mi6");
    // The header still names two ticked layouts, but no repDir is given, so the file is written
    // without any embedded.
    docfiles::WriteMi6File(bare, tables(), key, {});
    docfiles::TFrExpRep none(bare, out());
    none.FormCreate();
    EXPECT_EQ(none.List1->count(), 0);
    EXPECT_TRUE(none.LbNone->isVisibleTo(&none));
    EXPECT_NE(none.LbNone->text().toStdString().find("見積書に保存するﾚﾎﾟｰﾄﾌｧｲﾙを選択"), std::string::npos);

    // A stored file that is gone: a message, an empty list, the dialog still opens.
    AnsweredBoxes boxes(ui::Answer::Ok);
    // gone.mi6 was not written. One box naming the file is expected, and FormCreate returns
    // normally with the list empty.
    docfiles::TFrExpRep moved(file("gone.mi6"), out());
    moved.FormCreate();
    EXPECT_EQ(moved.List1->count(), 0);
    EXPECT_FALSE(moved.BtOk->isEnabled());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("gone.mi6"), std::string::npos);
}

}  // namespace
