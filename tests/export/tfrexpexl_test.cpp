/*
 * Drives the Excel export dialog without real file dialogs, message boxes or workbooks. A fake
 * host supplies the folder, the estimate and the chosen file name, message boxes are answered with
 * OK, and recording functions stand in for the writers. Together the tests pin the order of steps
 * behind the OK button: find the layout's writer, ask for the file, store the settings, run the
 * writer, close as accepted. A stop at one step must leave the later ones undone. Settings go
 * through M7expexl.dat in a temporary folder, so a later dialog can read what an earlier one
 * stored.
 */
#include "export/tfrexpexl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <optional>
#include <vector>

#include "core/settingsregistry.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"
#include "tests/support/tempdir.h"

using namespace exports;

// The leak checker's fontconfig suppression comes with tfrmexp_test.cpp of this program.

namespace {

// Plays the part of the program around the dialog. An empty answer means the user cancelled the
// file dialog; the request is recorded either way, so a test can tell a cancelled question from
// one never asked. The data module is null, which is enough as long as the writers used here do
// not touch the job's tables.
class FakeExcelHost : public ExcelExportHost {
public:
    explicit FakeExcelHost(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path workFolder() const override { return folder_; }
    std::optional<std::string> chooseFile(const ExcelFileRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    ExcelEstimateWindow estimateWindow() const override {
        ExcelEstimateWindow w;
        w.misNo = "FrmMis1";
        w.caption = "見積A";
        return w;
    }
    core::TFrmDbm* dataModule() const override { return nullptr; }

    std::optional<std::string> answer;
    std::vector<ExcelFileRequest> requests;

private:
    std::filesystem::path folder_;
};

// What a recording writer saw. The argument is 0 or 1 for the landscape writers that serve two
// layouts each, and -1 for the others.
struct WriterCall {
    ExcelWriter writer;
    int argument;
    std::string fileName;
    int layout;
};

class ExcelDialog : public ::testing::Test {
protected:
    // The application object must exist before the first widget, and the registry path must be set
    // before a dialog or SettingsRegistry is used, so that the test works on a file in its own
    // folder.
    void SetUp() override {
        testsupport::EnsureApplication("test_export_ui");
        qputenv("ZOLT6_REGISTRY", QByteArray::fromStdString((dir / "registry.ini").string()));
        boxAnswers_.emplace([this](const ui::Message& m) {
            messages.push_back(m.text);
            return ui::Answer::Ok;
        });
    }
    // Ends the box answering while the fixture is still whole, since the handler writes to
    // messages through this.
    void TearDown() override { boxAnswers_.reset(); }

    // A dialog whose writers record their calls.
    std::unique_ptr<TFrExpExl> dialog() {
        // Order matters: FormCreate loads the stored settings, so a test that needs a settings
        // file or registry value must write it before calling this. The recording functions keep a
        // pointer to the fixture, so the dialog must not outlive it.
        auto d = std::make_unique<TFrExpExl>(host, nullptr);
        d->writerFor = [this](ExcelWriter w) -> ExcelWriterFn {
            return [this, w](const ExcelExportJob& job, int argument) {
                calls.push_back({w, argument, job.fileName, job.layout});
            };
        };
        d->FormCreate();
        return d;
    }

    // Declared before host, whose initializer reads dir.path(); members are initialized in order
    // of declaration.
    TempDir dir;
    FakeExcelHost host{dir.path()};
    std::vector<WriterCall> calls;
    std::vector<std::string> messages;

private:
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(ExcelDialog, StartsWithTheDefaultsWithoutASettingsFile) {
    const auto d = dialog();
    EXPECT_EQ(d->windowTitle(), "エクセルファイル出力");
    EXPECT_EQ(d->CbPaper->count(), 8);
    EXPECT_EQ(d->CbPaper->currentText(), "Ａ4横備考つき（品名及び仕様別）");
    EXPECT_TRUE(d->CbKeisen->isChecked());
    EXPECT_TRUE(d->CbPageBreak->isChecked());
    EXPECT_FALSE(d->CbSheet->isChecked() || d->CbSiki->isChecked() || d->CbSpeed1->isChecked());
    EXPECT_EQ(d->CbHyodai->currentText(), "明細設定");
    EXPECT_EQ(d->EdMMoji1->text(), "下記の通りお見積り申し上げます。");
    EXPECT_EQ(d->EdJiyo->text(), "次　葉　繰　越");
    EXPECT_EQ(d->EdKei->text(), "合　　計");
    EXPECT_TRUE(d->EdZenyo->text().isEmpty());
    EXPECT_FALSE(d->EdHyodai->isEnabled());
    EXPECT_FALSE(d->LbHyodai->isEnabled());
    EXPECT_TRUE(d->FHinUBFlg) << "no HinUBFlg value: true";
}

TEST_F(ExcelDialog, ReadsHinUBFlg) {
    core::SettingsRegistry().setHinUBFlg(false);
    EXPECT_FALSE(dialog()->FHinUBFlg);
    core::SettingsRegistry().setHinUBFlg(true);
    EXPECT_TRUE(dialog()->FHinUBFlg);
}

TEST_F(ExcelDialog, TitleEditFollowsOnlyTheModeHandler) {
    // The last line holds the title mode and the title together: the leading 0 becomes the index
    // of CbHyodai and the rest the text of EdHyodai.
    writeBytes(dir / "M7expexl.dat",
               "011000\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n0" + text::toSjis("表題") + "\r\n");
    const auto d = dialog();
    EXPECT_EQ(d->CbHyodai->currentIndex(), 0);
    EXPECT_EQ(d->EdHyodai->text(), "表題");
    EXPECT_FALSE(d->EdHyodai->isEnabled()) << "loading does not run the handler";
    // Qt signals no change when the index set is the current one. Mode 0 is already loaded, so the
    // test must step to 1 and back for the handler to run and enable the edit.
    d->CbHyodai->setCurrentIndex(1);
    EXPECT_FALSE(d->EdHyodai->isEnabled());
    d->CbHyodai->setCurrentIndex(0);
    EXPECT_TRUE(d->EdHyodai->isEnabled());
    EXPECT_TRUE(d->LbHyodai->isEnabled());
    d->CbHyodai->setCurrentIndex(2);
    EXPECT_FALSE(d->EdHyodai->isEnabled());
    EXPECT_FALSE(d->LbHyodai->isEnabled());
}

TEST_F(ExcelDialog, EditsRefuseTypingPastTheirBytes) {
    const auto d = dialog();
    d->show();
    // The title edit takes keys only when enabled, which mode 0 does. ASCII letters are one byte
    // each, so 14 typed letters stop at 12, and the 40 below stop at 30.
    d->CbHyodai->setCurrentIndex(0);
    d->EdHyodai->setFocus();
    QTest::keyClicks(d->EdHyodai, "abcdefghijklmn");
    EXPECT_EQ(d->EdHyodai->text(), "abcdefghijkl");
    d->EdZenyo->clear();
    QTest::keyClicks(d->EdZenyo, QString(40, QChar('z')));
    EXPECT_EQ(d->EdZenyo->text().size(), 30);
}

TEST_F(ExcelDialog, CancelledFileDialogWritesNothingAndStaysOpen) {
    const auto d = dialog();
    d->CbPaper->setCurrentIndex(3);
    host.answer.reset();
    d->BtOkClick();
    // Asked once and cancelled: neither the settings file nor a writer call may follow, which
    // shows that storing comes after the file question.
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].filter, "ｴｸｾﾙﾌｧｲﾙ (*.xlsx)|*.xlsx");
    EXPECT_EQ(host.requests[0].defaultExtension, "xlsx");
    EXPECT_EQ(host.requests[0].fileName, "見積A");
    EXPECT_FALSE(std::filesystem::exists(dir / "M7expexl.dat"));
    EXPECT_TRUE(calls.empty());
    EXPECT_NE(d->result(), QDialog::Accepted);
}

TEST_F(ExcelDialog, OkStoresTheSettingsRunsTheWriterAndCloses) {
    const auto d = dialog();
    d->CbPaper->setCurrentIndex(2);
    d->CbSiki->setChecked(true);
    d->EdZenyo->setText("前葉より");
    host.answer = (dir / "out").string();
    d->BtOkClick();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].writer, ExcelWriter::A4PortraitRemarks);
    EXPECT_EQ(calls[0].fileName, (dir / "out.xlsx").string()) << "the extension appended";
    EXPECT_EQ(d->result(), QDialog::Accepted);
    ExcelExportOptions stored;
    // Reads the file back from disk rather than trusting the widgets, which would hold these
    // values even if nothing had been stored.
    loadExcelSettings(dir.path(), stored);
    EXPECT_EQ(stored.paper, 2);
    EXPECT_TRUE(stored.siki);
    EXPECT_EQ(stored.zenyo, "前葉より");

    // The next opening shows what was stored.
    const auto next = dialog();
    EXPECT_EQ(next->options(), d->options());
}

TEST_F(ExcelDialog, FailingWriterKeepsTheDialogOpenWithTheSettingsStored) {
    const auto d = dialog();
    // Replacing the function after FormCreate works because the dialog looks up the writer only
    // when OK is pressed.
    d->writerFor = [](ExcelWriter) -> ExcelWriterFn {
        return [](const ExcelExportJob&, int) { throw std::runtime_error("disk full"); };
    };
    d->CbPaper->setCurrentIndex(5);
    host.answer = (dir / "out.xlsx").string();
    // The writer's exception passes through BtOkClick to the caller. Index 5 is found in the file
    // afterwards, so the settings are stored before the writer runs.
    EXPECT_THROW(d->BtOkClick(), std::runtime_error);
    EXPECT_NE(d->result(), QDialog::Accepted);
    ExcelExportOptions stored;
    loadExcelSettings(dir.path(), stored);
    EXPECT_EQ(stored.paper, 5);
}

TEST_F(ExcelDialog, DispatchesEveryLayoutWithItsArgument) {
    const auto d = dialog();
    for (int i = 0; i < kExcelLayoutCount; ++i) {
        // WriteByLayout is called directly, which skips the file question and the storing of
        // settings.
        d->CbPaper->setCurrentIndex(i);
        d->WriteByLayout("f.xlsx");
    }
    // Index -1 clears the selection of a combo box. This ninth call must reach no writer, so the
    // count stays at 8.
    d->CbPaper->setCurrentIndex(-1);
    d->WriteByLayout("f.xlsx");
    ASSERT_EQ(calls.size(), 8u) << "no layout, no writer";
    // Listed in the order of CbPaper. Layouts 0 and 1 share one writer with arguments 1 and 0,
    // while layouts 5 and 7 share another with 0 and 1, so swapping two entries would produce the
    // wrong variant.
    const std::pair<ExcelWriter, int> expected[] = {
        {ExcelWriter::A4Landscape, 1},        {ExcelWriter::A4Landscape, 0},
        {ExcelWriter::A4PortraitRemarks, -1}, {ExcelWriter::A4Portrait, -1},
        {ExcelWriter::B5Portrait, -1},        {ExcelWriter::B5Landscape, 0},
        {ExcelWriter::B5LandscapeCover, -1},  {ExcelWriter::B5Landscape, 1},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(calls[i].writer, expected[i].first) << i;
        EXPECT_EQ(calls[i].argument, expected[i].second) << i;
        EXPECT_EQ(calls[i].layout, i);
    }
}

TEST_F(ExcelDialog, LayoutWithoutWriterSaysSoBeforeAskingForTheFile) {
    // Built by hand because dialog() would install recording writers for all layouts.
    auto d = std::make_unique<TFrExpExl>(host, nullptr);
    // A layout whose writer is not there, whichever layouts are built.
    d->writerFor = [](ExcelWriter) -> ExcelWriterFn { return {}; };
    d->FormCreate();
    d->CbPaper->setCurrentIndex(4);
    // A file name is ready, so the empty request list shows that the dialog stopped before asking,
    // not that the user cancelled.
    host.answer = (dir / "x.xlsx").string();
    d->BtOkClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "\r\nＢ5縦備考なし の出力はまだ組み込まれていません。");
    EXPECT_TRUE(host.requests.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "M7expexl.dat"));
}

}  // namespace
