#include "export/tfrmexp.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <filesystem>
#include <memory>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "estimate/tfrmmis.h"
#include "export/fieldlistmodels.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tablemodel.h"
#include "tests/support/application.h"
#include "tests/support/estimaterows.h"
#include "tests/support/fakemismain.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt's fontconfig font engine keeps the fallback-font patterns it matched for Japanese text and
// never frees them; the leak checker is told to ignore allocations made inside fontconfig only.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

using exports::ChosenListModel;
using exports::TFrmExp;

class ExportMain : public testsupport::FakeMisMain {
public:
    ExportMain() : FakeMisMain({}, QSize(1000, 700)) {}
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest& r) override {
        request = r;
        return chosen;
    }
    void ShowTextExport(estimate::TFrmMis&) override { ++exportsShown; }
    std::optional<estimate::SaveAsRequest> request;
    int exportsShown = 0;
};

// The three-level estimate open in its window, with a data module over the same folders.
class TFrmExpTest : public estimate_test::WorkFolderTest {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_export_ui"); }
    void SetUp() override {
        WorkFolderTest::SetUp();
        previous_ = ui::setMessagePresenter([this](const ui::Message& box) {
            asked_.push_back(box.text);
            return ui::Answer::Ok;
        });
        core::CreateMissingTables(*session_->database("ZOLTTBL6"), core::masterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        core::FrmDbm = dbm_.get();
        drv_.open();
        main_.frame.show();
        w_ = estimate::TFrmMis::Create(main_, *session_, {tis_, tnt_, sya_, grp_, bco_, jme_, drv_});
        addThreeLevelEstimate(w_->key());
        w_->show();
        w_->ShowDocument("見積");
        std::vector<ui::GridColumn> columns;
        for (const char* field : {"fGyoNo", "fHinCD", "fMei", "fKin"}) {
            ui::GridColumn c;
            c.FieldName = field;
            columns.push_back(c);
        }
        w_->DBGrd1->setColumns(columns);
        asked_.clear();
    }
    void TearDown() override {
        main_.area->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::FrmDbm = nullptr;
        ui::setMessagePresenter(previous_);
        dbm_.reset();
        WorkFolderTest::TearDown();
    }

    std::string settingsPath() const { return (root_ / "work" / "ExpMei50.dat").string(); }
    static std::vector<std::string> ids(const ChosenListModel& m) {
        std::vector<std::string> out;
        for (const auto& f : m.list().rows()) {
            out.push_back(f.id);
        }
        return out;
    }
    static std::vector<QString> numbers(const ChosenListModel& m) {
        std::vector<QString> out;
        for (int r = 0; r < m.rowCount(); ++r) {
            out.push_back(m.data(m.index(r, ChosenListModel::OrderColumn), Qt::DisplayRole).toString());
        }
        return out;
    }

    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    std::unique_ptr<core::TFrmDbm> dbm_;
    ExportMain main_;
    estimate::TFrmMis* w_ = nullptr;
    std::vector<std::string> asked_;
    ui::MessagePresenter previous_;
};

TEST_F(TFrmExpTest, OpensWithTheCataloguesAndTheDefaultLists) {
    TFrmExp d(*w_);
    EXPECT_EQ(d.windowTitle(), "見積書ﾃｷｽﾄ出力設定");
    EXPECT_EQ(d.FSettingsPath, settingsPath());
    EXPECT_EQ(d.headerCatalogue().rowCount(), 39);
    EXPECT_EQ(d.lineCatalogue().rowCount(), 56);
    EXPECT_EQ(d.headerList().rowCount(), 39);
    EXPECT_EQ(ids(d.lineList()), (std::vector<std::string>{"fGyoNo", "fHinCD", "fMei", "fKin"}));
    EXPECT_EQ(d.Kind(), 0);
    EXPECT_TRUE(d.CbHyousi->isChecked());
    EXPECT_TRUE(d.rKindItems[3]->isEnabled());
    EXPECT_EQ(d.rKindItems[3]->text(), "ｴｸｾﾙﾌｧｲﾙ .xlsx");
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

TEST_F(TFrmExpTest, AddDeleteAndDragOnTheActivePage) {
    TFrmExp d(*w_);
    d.PgCtrl1->setCurrentWidget(d.TabSheet2);
    ChosenListModel& lines = d.lineList();
    // Deleting every row leaves one blank row numbered 1 and disables 項目削除.
    for (int i = 0; i < 4; ++i) {
        d.ExpGrd1->setCurrentIndex(lines.index(0, ChosenListModel::CaptionColumn));
        EXPECT_TRUE(d.BtnDel->isEnabled());
        d.BtnDelClick();
    }
    EXPECT_EQ(lines.rowCount(), 1);
    EXPECT_TRUE(lines.list().empty());
    EXPECT_EQ(numbers(lines), std::vector<QString>{"1"});
    EXPECT_FALSE(d.BtnDel->isEnabled());
    // Adding fills row 1; the same field again adds nothing.
    d.InGrd1->setCurrentIndex(d.lineCatalogue().index(6, 0));  // 名称
    d.BtnAddClick();
    d.BtnAddClick();
    EXPECT_EQ(ids(lines), std::vector<std::string>{"fMei"});
    EXPECT_TRUE(d.BtnDel->isEnabled());
    d.InGrd1->setCurrentIndex(d.lineCatalogue().index(17, 0));  // 金額
    d.BtnAddClick();
    d.InGrd1->setCurrentIndex(d.lineCatalogue().index(0, 0));  // 工事項目No
    d.BtnAddClick();
    // A row dragged from the end to the top: the rows follow and are numbered from 1.
    std::unique_ptr<QMimeData> drag(lines.mimeData({lines.index(2, ChosenListModel::CaptionColumn)}));
    EXPECT_TRUE(lines.dropMimeData(drag.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(ids(lines), (std::vector<std::string>{"fKouNo", "fMei", "fKin"}));
    EXPECT_EQ(numbers(lines), (std::vector<QString>{"1", "2", "3"}));
    // The order column never holds the cursor.
    d.ExpGrd1->setCurrentIndex(lines.index(1, ChosenListModel::OrderColumn));
    EXPECT_EQ(d.ExpGrd1->currentIndex().column(), ChosenListModel::CaptionColumn);
    // The header page's lists are untouched.
    EXPECT_EQ(d.headerList().rowCount(), 39);
}

TEST_F(TFrmExpTest, ExportsWritesTheFileAndKeepsTheChoices) {
    TFrmExp d(*w_);
    d.setKind(2);
    d.CbHyousi->setChecked(false);
    main_.chosen = (root_ / "files" / "見積").string();
    d.BtnOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(main_.request);
    EXPECT_EQ(main_.request->filterIndex, 3);
    EXPECT_EQ(main_.request->defaultExtension, "");
    EXPECT_EQ(main_.request->fileName, "");
    const std::string page = text::fromSjis(readBytes(file("見積.htm")));
    EXPECT_TRUE(
        page.starts_with("<html><title>本社改修工事</title><body>\r\n<table border=\"1\" width=\"100%\">\r\n"
                         "</table><br>\r\n"))
        << page;
    EXPECT_NE(page.find("1 建築工事<br>"), std::string::npos);
    EXPECT_TRUE(asked_.empty());

    // The next opening finds the choices again.
    TFrmExp again(*w_);
    EXPECT_EQ(again.Kind(), 2);
    EXPECT_FALSE(again.CbHyousi->isChecked());
    EXPECT_EQ(ids(again.lineList()), ids(d.lineList()));
}

TEST_F(TFrmExpTest, WorkbookKindWritesAnXlsxWorkbook) {
    TFrmExp d(*w_);
    d.setKind(3);
    main_.chosen = (root_ / "files" / "見積").string();
    d.BtnOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(main_.request);
    EXPECT_EQ(main_.request->filterIndex, 4);
    EXPECT_NE(main_.request->filter.find("ｴｸｾﾙﾌｧｲﾙ (*.xlsx)|*.xlsx"), std::string::npos);
    EXPECT_TRUE(readBytes(file("見積.xlsx")).starts_with("PK")) << "a zip container";
    EXPECT_TRUE(asked_.empty());
}

TEST_F(TFrmExpTest, CancelledSaveDialogWritesNothing) {
    TFrmExp d(*w_);
    main_.chosen.reset();
    EXPECT_FALSE(d.ExportToFile());
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

TEST_F(TFrmExpTest, SavedWorkbookKindOpensAsTheWorkbook) {
    writeBytes(settingsPath(), "3,1\r\n");
    TFrmExp d(*w_);
    EXPECT_EQ(d.Kind(), 3);
}

// A damaged file is named in a message and left alone; the dialog opens with its own lists.
TEST_F(TFrmExpTest, UnreadableSettingsFileIsIgnoredWithAMessage) {
    writeBytes(settingsPath(), text::toSjis("0,1\r\n1x\r\n項目名,工事名\r\n,fKMei\r\n"));
    TFrmExp d(*w_);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_NE(asked_[0].find(settingsPath()), std::string::npos);
    EXPECT_EQ(d.headerList().rowCount(), 39);
    EXPECT_EQ(readBytes(settingsPath()), text::toSjis("0,1\r\n1x\r\n項目名,工事名\r\n,fKMei\r\n"));
}

TEST_F(TFrmExpTest, MailModeOffersTheTextKindsAndNeverWrites) {
    writeBytes(settingsPath(), "2,0\r\n");
    TFrmExp d(*w_);
    d.UseMailMode();
    EXPECT_EQ(d.windowTitle(), "ﾒｰﾙ送信設定");
    EXPECT_EQ(d.Kind(), 1);  // the web page is not offered: shown as CSV
    EXPECT_FALSE(d.BtnOk->isVisibleTo(&d));
    EXPECT_TRUE(d.BtnMail->isDefault());
    EXPECT_FALSE(d.rKindItems[2]->isVisibleTo(&d));
    EXPECT_FALSE(d.rKindItems[3]->isVisibleTo(&d));
    d.setKind(3);
    EXPECT_EQ(d.Kind(), 1);
    d.setKind(0);
    d.LoadSaveSettings(false);
    EXPECT_EQ(readBytes(settingsPath()), "2,0\r\n");
}

TEST_F(TFrmExpTest, ExportCommandChecksTheTotalsFirst) {
    w_->MnExpClick();
    EXPECT_EQ(main_.exportsShown, 1);
    {
        db::Table ken(*session_, "ZOLTINI6", "M8KENMEI.DB");
        ken.open();
        ASSERT_TRUE(ken.locate("fMisNo", db::Value(w_->key())));
        ken.edit();
        ken.field("fKin").setFloat(1.0);
        ken.post();
    }
    w_->MnExpClick();
    EXPECT_EQ(main_.exportsShown, 1);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_NE(asked_[0].find("総合計と明細の合計が違います"), std::string::npos) << asked_[0];
}

}  // namespace
