// Scenarios of typing estimates as a user does: key events into the focused widget of the real main
// window and estimate window, then the stored rows and where the focus is.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/guidance.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "core/settingsregistry.h"
#include "core/starterset.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tfrselkake.h"
#include "core/ui/tzegrid.h"
#include "estimate/coveredit.h"
#include "estimate/coverpage.h"
#include "estimate/coverrules.h"
#include "estimate/pricedialogs.h"
#include "estimate/tfrmjyou.h"
#include "estimate/tfrmlay.h"
#include "estimate/tfrmmis.h"
#include "estimate/tfrmsetsu.h"
#include "export/tfrmexp.h"
#include "guides/tfrmgid.h"
#include "guides/tfrmgid2.h"
#include "platform/db/database.h"
#include "platform/print/printers.h"
#include "platform/settings/inifile.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/windowplacement.h"
#include "printing/tfrmpg1.h"
#include "printing/tfrmprv2.h"
#include "shell/openestimate.h"
#include "shell/tfrmmain.h"
#include "shell/zemain.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/estimaterows.h"
#include "tests/support/focuswatch.h"
#include "tests/support/modalwatch.h"
#include "tests/support/pdftools.h"

namespace typing_scenario {

using estimate::TFrmMis;
using estimate_test::Row;
namespace fs = std::filesystem;

// One stored line as a scenario checks it.
struct Line {
    int kouNo;
    int gyoNo;
    std::string hinCD;
    std::string mei;
    std::string mSu;
    std::string mTan;
    double kin;
};

bool operator==(const Line& a, const Line& b) {
    return a.kouNo == b.kouNo && a.gyoNo == b.gyoNo && a.hinCD == b.hinCD && a.mei == b.mei &&
           a.mSu == b.mSu && a.mTan == b.mTan && a.kin == b.kin;
}

std::ostream& operator<<(std::ostream& out, const Line& l) {
    return out << "{" << l.kouNo << ", " << l.gyoNo << ", '" << l.hinCD << "', '" << l.mei << "', '" << l.mSu
               << "', '" << l.mTan << "', " << l.kin << "}";
}

// The warnings Qt logs while it lives (an item view's refused edits among them).
class QtWarnings {
public:
    QtWarnings() {
        heard_ = &messages_;
        previous_ =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg && heard_ != nullptr) {
                    heard_->push_back(text.toStdString());
                }
            });
    }
    ~QtWarnings() {
        qInstallMessageHandler(previous_);
        heard_ = nullptr;
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;
    const std::vector<std::string>& messages() const { return messages_; }

private:
    static inline std::vector<std::string>* heard_ = nullptr;
    std::vector<std::string> messages_;
    QtMessageHandler previous_ = nullptr;
};

class Typing : public estimate_test::WorkFolderTest {
protected:
    void SetUp() override {
        qputenv("ZOLT6_REGISTRY", (root_ / "registry.ini").string().c_str());
        qputenv("ZOLT6_RUNTIME", (root_ / "run").string().c_str());
        qputenv("ZOLT6_HOME", (root_ / "home").string().c_str());
        boxAnswers_.emplace([this](const ui::Message& m) {
            boxes_.push_back(m.text);
            return m.buttons == ui::Buttons::Yes ? ui::Answer::Yes : ui::Answer::Ok;
        });
        host_.workSession = [this] { return session_.get(); };
        host_.coverMasters = [this] {
            return std::optional(estimate::CoverMasters{tis_, tnt_, sya_, grp_, bco_, jme_, drv_});
        };
        host_.backupFolder = [this] { return backupDir(); };
        drv_.open();
        jme_.open();
        // As a fresh installation has it: lines typed without a code take class 1's code.
        drv_.edit();
        drv_.field("fAHinCD").setInteger(1001);
        drv_.post();
        // The material guide's list of item masters, as an installation has it.
        core::CreateMissingTables(*session_->database("ZOLTINI6"), core::adminTableDefs());
        fs::create_directories(root_ / "items");
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "items")),
                                  core::itemMasterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        dbm_->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        for (db::Table* t : {&dbm_->TblTan, &dbm_->TblKom, &dbm_->TblHat, &dbm_->TblHsy, &dbm_->TblFuk,
                             &dbm_->TblHme, &dbm_->TblDrv}) {
            t->open();
        }
        core::FrmDbm = dbm_.get();
        frame_ = std::make_unique<shell::TFrmMain>(host_);
        frame_->CommandLine.clear();
        frame_->resize(1600, 1000);
        frame_->show();
        QApplication::setActiveWindow(frame_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    }
    void TearDown() override {
        for (QMdiSubWindow* w : frame_->MdiArea->subWindowList()) {
            if (auto* mis = qobject_cast<TFrmMis*>(w->widget())) {
                if (mis->LineEditing()) {
                    mis->TblMei.cancel();
                }
                mis->FModified = false;
            }
        }
        frame_->MdiArea->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame_.reset();
        core::FrmDbm = nullptr;
        dbm_.reset();
        boxAnswers_.reset();
    }

    // A new estimate on its 明細 page, the grid focused, as the page tab leaves it.
    TFrmMis* newEstimateOnLines() {
        TFrmMis* w = estimate::TFrmMis::from(frame_->NewEstimate());
        if (w == nullptr) {
            return nullptr;
        }
        frame_->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        w->action("K3")->trigger();
        w->DBGrd1->setFocus();
        settle();
        return w;
    }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // The focused widget and its window, for failure messages.
    static std::string focusName() {
        QWidget* f = focused();
        if (f == nullptr) {
            return "nothing";
        }
        return std::string(f->metaObject()->className()) + " " + f->objectName().toStdString() + " in " +
               f->window()->objectName().toStdString() + " '" + f->window()->windowTitle().toStdString() +
               "'";
    }
    // One key into the focused widget, or into the menu open at the time.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target =
            QApplication::activePopupWidget() != nullptr ? QApplication::activePopupWidget() : focused();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        settle();
    }
    static void presses(int key, int times) {
        for (int i = 0; i < times; ++i) {
            press(key);
        }
    }
    // Characters typed one by one into whatever has the focus at each.
    static void type(const QString& text) {
        for (const QChar c : text) {
            QWidget* target = focused();
            ASSERT_NE(target, nullptr);
            QTest::keyClicks(target, QString(c));
            settle();
        }
    }
    // Keys typed faster than the program follows: all are queued to the window before any is
    // handled, and each goes to whatever has the focus when its turn comes, as the window
    // system delivers them. A key is a Qt key; text keys carry their character.
    void typeAhead(const std::vector<std::pair<int, QString>>& keys) {
        QWindow* window = frame_->windowHandle();
        ASSERT_NE(window, nullptr);
        for (const auto& [key, text] : keys) {
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        }
        settle();
        settle();
    }
    static std::vector<std::pair<int, QString>> keysOf(const QString& text) {
        std::vector<std::pair<int, QString>> keys;
        for (const QChar c : text) {
            keys.emplace_back(QKeySequence(QString(c)).count() > 0 ? QKeySequence(QString(c))[0].key() : 0,
                              QString(c));
        }
        return keys;
    }

    // Text typed, then Enter.
    static void enter(const QString& text) {
        type(text);
        press(Qt::Key_Return);
    }

    static double number(const db::Value& v) {
        return v.isNull()      ? -1.0
               : v.isInteger() ? static_cast<double>(v.integer())
               : v.isReal()    ? v.real()
                               : std::atof(v.text().c_str());
    }
    std::vector<Line> linesOf(const std::string& key) {
        std::vector<Line> lines;
        for (const Row& r : rowsOf("M8MEISAI.DB", key)) {
            const auto text = [&](const char* name) {
                const db::Value& v = r.at(name);
                return v.isNull() ? std::string() : v.isText() ? v.text() : estimate_test::show(v);
            };
            lines.push_back(Line{static_cast<int>(number(r.at("fKouNo"))),
                                 static_cast<int>(number(r.at("fGyoNo"))), text("fHinCD"), text("fMei"),
                                 text("fMSu"), text("fMTan"), number(r.at("fKin"))});
        }
        return lines;
    }
    std::string selectedField(TFrmMis* w) { return w->DBGrd1->SelectedField(); }
    // The field of the one cell the grid marks, with the row's mark when it is not the cursor's
    // row; "" with no cell or several marked.
    static std::string markedCell(TFrmMis* w) {
        const QModelIndexList marked = w->DBGrd1->selectionModel()->selectedIndexes();
        if (marked.size() != 1) {
            return std::to_string(marked.size()) + " cells marked";
        }
        const auto column = static_cast<std::size_t>(marked.front().column());
        const auto& columns = w->DBGrd1->Model()->columns();
        std::string field = column < columns.size() ? columns[column].FieldName : std::string("?");
        if (marked.front().row() != w->DBGrd1->currentIndex().row()) {
            field += " in row " + std::to_string(marked.front().row()) + ", the cursor in row " +
                     std::to_string(w->DBGrd1->currentIndex().row());
        }
        return field;
    }

    // The names the grid shows, row by row, and those of the shown item's stored lines in order
    // with the new line's where it is typed.
    std::vector<std::string> shownNames(TFrmMis* w) {
        std::vector<std::string> names;
        const ui::TableModel* model = w->DBGrd1->Model();
        int column = -1;
        for (std::size_t i = 0; i < model->columns().size(); ++i) {
            if (model->columns()[i].FieldName == "fMei") {
                column = static_cast<int>(i);
            }
        }
        for (int row = 0; row < model->rowCount(); ++row) {
            names.push_back(model->isInsertRow(row)
                                ? std::string("*")
                                : model->index(row, column).data().toString().toStdString());
        }
        return names;
    }
    std::vector<std::string> storedNames(TFrmMis* w, bool withNewLine) {
        std::vector<std::string> names;
        for (const Line& l : linesOf(w->key())) {
            if (l.kouNo == w->shownItem()) {
                names.push_back(l.mei);
            }
        }
        if (withNewLine) {
            names.push_back("*");
        }
        return names;
    }

    // Where a line typed from its code cell goes: each step's column as the user sees it.
    struct Step {
        QString text;       // typed before the key; empty: the key alone
        const char* field;  // the column the cursor is in before the text is typed
    };
    // A priced line typed from the code cell of a new line, with `next` (Enter or Tab) after each
    // cell, through to its post at the end of the row. The columns passed are checked in turn.
    void typeLine(TFrmMis* w, int next, const QString& name, const QString& quantity, const QString& unit,
                  const QString& price, const QString& cost) {
        const std::vector<Step> steps{{{}, "fHinCD"},  {name, "fMei"},   {quantity, "fMSu"}, {{}, "fGSu"},
                                      {unit, "fTani"}, {price, "fMTan"}, {cost, "fMGen"}};
        const std::size_t before = linesOf(w->key()).size();
        // The lines above the new one stay in sight while it is typed.
        EXPECT_EQ(shownNames(w), storedNames(w, true)) << name.toStdString();
        for (const Step& step : steps) {
            ASSERT_EQ(selectedField(w), step.field) << name.toStdString() << " " << guidance();
            // The cell marked is the cell being typed into.
            EXPECT_EQ(markedCell(w), selectedField(w)) << name.toStdString();
            type(step.text);
            press(next);
        }
        // The rest of the row is passed with the same key until the line is stored, the mark on
        // the cell the cursor stops at (not on a column skipped on the way).
        for (int i = 0; i < 12 && linesOf(w->key()).size() == before; ++i) {
            EXPECT_EQ(markedCell(w), selectedField(w)) << name.toStdString() << " " << guidance();
            press(next);
        }
        ASSERT_EQ(linesOf(w->key()).size(), before + 1)
            << name.toStdString() << " was not stored; at " << selectedField(w) << ", boxes: " << boxesText();
    }
    // The default layouts installed in the report folder that ze80.ini names, as a first start
    // leaves them.
    void installDefaultReports() {
        fs::create_directories(root_ / "reports");
        fs::create_directories(root_ / "home");
        ASSERT_GT(core::InstallDefaultLayouts(ZOLT_DEFAULT_LAYOUTS, root_ / "reports", root_ / "work"), 0);
        settings::IniFile((root_ / "home" / "ze80.ini"))
            .writeString("Path", "RepDir", (root_ / "reports").string() + "/");
        drv_.refresh();
        dbm_->TblDrv.refresh();
    }
    // A new estimate with one priced line typed, unmarked as after a save; the keys in its grid.
    TFrmMis* savedEstimateWithALine() {
        TFrmMis* w = newEstimateOnLines();
        if (w == nullptr) {
            return nullptr;
        }
        press(Qt::Key_Return);
        typeLine(w, Qt::Key_Return, "Glass", "3", "m2", "5000", "4000");
        press(Qt::Key_Escape);
        w->FModified = false;
        return w;
    }
    // A link line typed from the code cell of a new line at the root: its item number and name.
    void typeLinkLine(TFrmMis* w, int next, const QString& item, const QString& name) {
        ASSERT_EQ(selectedField(w), "fHinCD");
        type(item);
        press(next);
        ASSERT_EQ(selectedField(w), "fMei");
        type(name);
        for (int i = 0; i < 12 && w->shownItem() == 0; ++i) {
            press(next);
        }
        ASSERT_EQ(w->shownItem(), item.toInt()) << "the link line takes the window into its item";
    }
    // A row of the item master's tables, as the item master window stores it.
    void addItemMasterRow(const char* file, const std::vector<std::pair<const char*, db::Value>>& values) {
        db::Table t(dbm_->Session2, "ZOLTHIN6", file);
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }
    // Mason 6001, whose labour factor is chosen from two (0.5 and 0.8) as it is typed.
    void addMasonWithFactors() {
        addItemMasterRow("M7HIMST.DB",
                         {{"fCD", db::Value(6)}, {"fHinsyu", db::Value(100)}, {"fMei", db::Value("Labour")}});
        addItemMasterRow("M8HINMEI.DB", {{"fCD", db::Value(6001)},
                                         {"fMei", db::Value("Mason")},
                                         {"fTanka", db::Value(20000.0)},
                                         {"fKake1", db::Value(0.5)},
                                         {"fKake2", db::Value(0.8)}});
        frame_->setLabourFactorKind(0);
    }
    // Answers the labour-factor choice, once it is up with the keys, with the second row and Enter
    // as typed; `asked` runs first, each time.
    static std::unique_ptr<QTimer> chooseTheSecondFactor(std::function<void()> asked) {
        auto closer = std::make_unique<QTimer>();
        closer->setInterval(20);
        QObject::connect(closer.get(), &QTimer::timeout, [asked = std::move(asked)] {
            TFrSelKake* box = FrSelKake;
            if (box == nullptr || !box->isVisible() || QApplication::activeWindow() != box) {
                return;
            }
            asked();
            QTest::keyClick(box->StrSelGrd1, Qt::Key_Down);
            QTest::keyClick(box->StrSelGrd1, Qt::Key_Return);
        });
        closer->start();
        return closer;
    }
    // Set 5001 "Door set" of door 5002 and frame 5003, one of each.
    void addDoorSet() {
        addItemMasterRow("M7HIMST.DB",
                         {{"fCD", db::Value(5)}, {"fHinsyu", db::Value(100)}, {"fMei", db::Value("Set")}});
        addItemMasterRow(
            "M8HINMEI.DB",
            {{"fCD", db::Value(5001)}, {"fMei", db::Value("Door set")}, {"fSetFlg", db::Value("1")}});
        addItemMasterRow(
            "M8HINMEI.DB",
            {{"fCD", db::Value(5002)}, {"fMei", db::Value("Door")}, {"fTanka", db::Value(30000.0)}});
        addItemMasterRow(
            "M8HINMEI.DB",
            {{"fCD", db::Value(5003)}, {"fMei", db::Value("Frame")}, {"fTanka", db::Value(8000.0)}});
        for (const auto& [gyo, member] : {std::pair{1, 5002}, std::pair{2, 5003}}) {
            addItemMasterRow("M6HINSET.db", {{"fCD", db::Value(5001)},
                                             {"fGyo", db::Value(gyo)},
                                             {"fHinCD", db::Value(member)},
                                             {"fbai", db::Value(1)},
                                             {"foCD", db::Value(5001)},
                                             {"foHinCD", db::Value(member)}});
        }
    }
    // A click away from the cell being typed: on the item tree's root, or on the first line's name.
    static void clickAway(TFrmMis* w, bool onTree) {
        if (onTree) {
            QTreeWidgetItem* root = w->Tree1->topLevelItem(0);
            ASSERT_NE(root, nullptr);
            QTest::mouseClick(w->Tree1->viewport(), Qt::LeftButton, {},
                              w->Tree1->visualItemRect(root).center());
        } else {
            QTest::mouseClick(w->DBGrd1->viewport(), Qt::LeftButton, {}, cellCentre(w, 0, "fMei"));
        }
    }
    // Waits until a question has been asked and answered; false when none came.
    template <typename Asked>
    static bool answered(const std::vector<Asked>& asked) {
        return QTest::qWaitFor([&] { return !asked.empty() && QApplication::activeModalWidget() == nullptr; },
                               5000);
    }
    // The centre of a line's cell in the grid.
    static QPoint cellCentre(TFrmMis* w, int row, const std::string& field) {
        const auto& columns = w->DBGrd1->Model()->columns();
        int column = 0;
        while (column < static_cast<int>(columns.size()) && columns[column].FieldName != field) {
            ++column;
        }
        return w->DBGrd1->visualRect(w->DBGrd1->Model()->index(row, column)).center();
    }

    std::string boxesText() const {
        std::string text;
        for (const std::string& b : boxes_) {
            text += "[" + b + "]";
        }
        return text;
    }
    // The status bar's panels, for failure messages.
    std::string guidance() {
        std::string text;
        for (const QLabel* panel : frame_->StBar1->findChildren<QLabel*>()) {
            text += "[" + panel->text().toStdString() + "]";
        }
        return text;
    }

    // Scenarios (a) and (b): two items from the root, the second with ↓ on the root's last line,
    // three priced lines typed into each; every key `next` between the cells.
    void twoItemsWithPricedLines(int next) {
        const QtWarnings warnings;
        TFrmMis* w = newEstimateOnLines();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(focused(), w->DBGrd1) << focusName();

        press(Qt::Key_Return);
        typeLinkLine(w, next, "1", "Kiso");
        ASSERT_TRUE(w->LineEditing());
        typeLine(w, next, "Concrete 21N", "12.5", "m3", "15000", "12000");
        typeLine(w, next, "Rebar D13", "2", "t", "90000", "80000");
        typeLine(w, next, "Formwork", "40", "m2", "3500", "3000");

        press(Qt::Key_Escape);
        press(Qt::Key_Left);
        ASSERT_EQ(w->shownItem(), 0);
        press(Qt::Key_Down);
        ASSERT_TRUE(w->LineEditing());
        // The new row shows its cursor in the code cell, not a marked row.
        EXPECT_EQ(markedCell(w), "fHinCD");
        EXPECT_TRUE(w->DBGrd1->Model()->isInsertRow(w->DBGrd1->currentIndex().row()));
        typeLinkLine(w, next, "2", "Naiso");
        typeLine(w, next, "Board", "30", "m2", "1200", "900");
        typeLine(w, next, "Paint", "30", "m2", "800", "500");
        typeLine(w, next, "Cloth", "60", "m2", "1000", "700");

        const std::vector<Line> expected{
            {0, 1, "1", "Kiso", "1", "507500", 507500},
            {0, 2, "2", "Naiso", "1", "120000", 120000},
            {1, 1, "91000", "Kiso", "0", "0", 0},
            {1, 2, "1001", "Concrete 21N", "12.5", "15000", 187500},
            {1, 3, "1001", "Rebar D13", "2", "90000", 180000},
            {1, 4, "1001", "Formwork", "40", "3500", 140000},
            {2, 1, "91000", "Naiso", "0", "0", 0},
            {2, 2, "1001", "Board", "30", "1200", 36000},
            {2, 3, "1001", "Paint", "30", "800", 24000},
            {2, 4, "1001", "Cloth", "60", "1000", 60000},
        };
        EXPECT_EQ(linesOf(w->key()), expected);
        // The keys are still the window's: the next line of item 2 waits in its code cell.
        EXPECT_EQ(QApplication::activeWindow(), frame_.get());
        EXPECT_EQ(frame_->MdiArea->activeSubWindow()->widget(), w);
        EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << focusName();
        EXPECT_EQ(w->shownItem(), 2);
        EXPECT_EQ(selectedField(w), "fHinCD");
        // Every editor the grid opened was opened where the cursor stood.
        const std::vector<std::string> failed = [&] {
            std::vector<std::string> found;
            std::copy_if(warnings.messages().begin(), warnings.messages().end(), std::back_inserter(found),
                         [](const std::string& m) { return m.rfind("edit:", 0) == 0; });
            return found;
        }();
        EXPECT_TRUE(failed.empty()) << failed.size() << " times: " << failed.front();
    }

    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    shell::DataModuleHost host_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    std::unique_ptr<shell::TFrmMain> frame_;
    std::vector<std::string> boxes_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    testsupport::ModalWatch modalWatch_;
};

// (a) With Enter between the cells.
TEST_F(Typing, ItemsFromTheRootAndPricedLinesWithEnter) {
    twoItemsWithPricedLines(Qt::Key_Return);
}

// (b) With Tab between the cells.
TEST_F(Typing, ItemsFromTheRootAndPricedLinesWithTab) {
    twoItemsWithPricedLines(Qt::Key_Tab);
}

// (c) A refused quantity in the second of two estimate windows: the real message box, closed with
// Enter, gives the keys back to that window's refused cell, and typing goes on there.
TEST_F(Typing, ARefusedQuantityKeepsTheKeysInItsWindowAndCell) {
    TFrmMis* first = newEstimateOnLines();
    ASSERT_NE(first, nullptr);
    TFrmMis* second = newEstimateOnLines();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    ASSERT_EQ(frame_->MdiArea->activeSubWindow()->widget(), second);
    ASSERT_EQ(focused(), second->DBGrd1) << focusName();

    // The boxes as the program shows them; each is closed with Enter once it is up.
    ui::setMessagePresenter({});
    std::vector<std::string> shown;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown.push_back(box->text().toStdString());
            shown.push_back(box->parentWidget() != nullptr
                                ? box->parentWidget()->window()->objectName().toStdString()
                                : std::string("no owner"));
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    closer.start();

    press(Qt::Key_Insert);  // an item without lines: Ins starts the first line
    ASSERT_TRUE(second->LineEditing());
    press(Qt::Key_Return);
    ASSERT_EQ(selectedField(second), "fMei");
    enter("Glass");
    ASSERT_EQ(selectedField(second), "fMSu");
    enter("99999999999999");
    closer.stop();
    ASSERT_EQ(shown.size(), 2u) << "one box";
    EXPECT_NE(shown[0].find("見積数"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[1], frame_->objectName().toStdString()) << "the box is the main window's own";

    // The same window and cell have the keys.
    EXPECT_EQ(QApplication::activeWindow(), frame_.get());
    EXPECT_EQ(frame_->MdiArea->activeSubWindow()->widget(), second);
    EXPECT_TRUE(focused() == second->DBGrd1 || second->DBGrd1->isAncestorOf(focused())) << focusName();
    EXPECT_EQ(selectedField(second), "fMSu");
    EXPECT_EQ(markedCell(second), "fMSu") << "the mark is where the cursor was sent back";
    // Typing goes on in that cell without a key to open it first.
    type("3");
    ASSERT_NE(second->DBGrd1->InplaceEditor(), nullptr);
    EXPECT_EQ(second->DBGrd1->InplaceEditor()->text(), "3");
    press(Qt::Key_Return);
    EXPECT_EQ(selectedField(second), "fGSu");
    press(Qt::Key_Return);
    enter("m2");
    enter("5000");
    for (int i = 0; i < 12 && second->LineEditing() && linesOf(second->key()).empty(); ++i) {
        press(Qt::Key_Return);
    }
    const std::vector<Line> expected{{0, 1, "1001", "Glass", "3", "5000", 15000}};
    EXPECT_EQ(linesOf(second->key()), expected);
    EXPECT_TRUE(linesOf(first->key()).empty());
    EXPECT_FALSE(first->LineEditing());
}

// A set item's code typed into the second of two estimate windows: the real ｾｯﾄ数入力 box, typed
// into and closed with Enter, expands the set there and gives the keys back to that window's grid,
// where the next line is typed; the other estimate is left as it was.
TEST_F(Typing, ASetCountBoxGivesTheKeysBackToItsWindowAndCell) {
    addDoorSet();
    TFrmMis* first = newEstimateOnLines();
    ASSERT_NE(first, nullptr);
    TFrmMis* second = newEstimateOnLines();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(frame_->MdiArea->activeSubWindow()->widget(), second);
    const QtWarnings warnings;

    // The set-count box, once up with the keys, gets `2` and Enter as typed.
    std::vector<std::string> shown;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<estimate::TFrmSetSu*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || QApplication::activeWindow() != box || !shown.empty()) {
            return;  // the keys reach the box once it is up and active
        }
        shown.push_back(box->windowTitle().toStdString());
        QWidget* keys = box->focusWidget() != nullptr ? box->focusWidget() : box;
        QTest::keyClicks(keys, "2");
        QTest::keyClick(keys, Qt::Key_Return);
    });
    closer.start();
    press(Qt::Key_Return);
    typeLinkLine(second, Qt::Key_Return, "1", "Set");
    ASSERT_EQ(selectedField(second), "fHinCD");
    enter("5001");
    closer.stop();
    ASSERT_EQ(shown, std::vector<std::string>{"ｾｯﾄ数入力"}) << boxesText();

    // The set's members are the item's lines, twice over.
    std::vector<std::string> names;
    for (const Line& l : linesOf(second->key())) {
        if (l.kouNo == 1 && l.gyoNo > 1) {
            names.push_back(l.mei + " " + l.mSu);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Door 2", "Frame 2"}));
    EXPECT_TRUE(linesOf(first->key()).empty());
    // The keys are where the code was typed: that window, its grid.
    EXPECT_EQ(QApplication::activeWindow(), frame_.get());
    EXPECT_EQ(frame_->MdiArea->activeSubWindow()->widget(), second);
    EXPECT_TRUE(focused() == second->DBGrd1 || second->DBGrd1->isAncestorOf(focused())) << focusName();
    for (const std::string& m : warnings.messages()) {
        EXPECT_EQ(m.find("does not belong to this view"), std::string::npos) << m;
    }
    // The next key is typed into that grid, not into the other estimate's cover.
    type("B");
    EXPECT_TRUE(first->Tbs1->EditMisNo2->text().isEmpty());
    EXPECT_TRUE(focused() == second->DBGrd1 || second->DBGrd1->isAncestorOf(focused())) << focusName();
}

// A code typed into its cell and left by a click, on the item tree or on another cell of the grid:
// the labour-factor choice the code needs is asked once, after the click, the factor chosen is the
// typed line's, and that line keeps the keys (the click came before the answer).
TEST_F(Typing, ACodeLeftByAClickAsksItsFactorAfterTheClick) {
    addMasonWithFactors();
    for (const bool onTree : {true, false}) {
        TFrmMis* w = newEstimateOnLines();
        ASSERT_NE(w, nullptr);
        press(Qt::Key_Return);
        typeLinkLine(w, Qt::Key_Return, "1", "Kiso");
        ASSERT_EQ(selectedField(w), "fHinCD");

        bool clicking = false;
        std::vector<bool> asked;  // for each choice shown: whether the click was still being handled
        const auto chooser = chooseTheSecondFactor([&] { asked.push_back(clicking); });
        type("6001");
        ASSERT_NE(focused(), w->DBGrd1) << "the code is still in the cell's editor";
        const int typedRow = w->DBGrd1->currentIndex().row();
        clicking = true;
        clickAway(w, onTree);
        clicking = false;
        EXPECT_TRUE(asked.empty()) << onTree << " asked inside the click";
        EXPECT_TRUE(answered(asked)) << onTree;
        settle();
        chooser->stop();
        EXPECT_EQ(asked, std::vector<bool>{false}) << onTree;
        EXPECT_EQ(w->shownItem(), 1) << onTree;
        EXPECT_EQ(w->DBGrd1->currentIndex().row(), typedRow) << onTree;
        EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << onTree << focusName();
        ASSERT_TRUE(w->LineEditing()) << onTree;
        db::Table& line = w->TblMei;
        EXPECT_EQ(line.field("fHinCD").asString(), "6001") << onTree;
        EXPECT_EQ(line.field("fMei").asString(), "Mason") << onTree;
        EXPECT_EQ(line.field("fKake1").asInteger(), 2) << onTree;
        EXPECT_DOUBLE_EQ(line.field("fKake").asFloat(), 0.8) << onTree;
    }
}

// A name typed and left by a click on the quantity of its line, which asks nothing: the name is
// written and the click moves to the cell clicked.
TEST_F(Typing, ANameLeftByAClickOnAnotherCellIsWrittenAndTheClickMoves) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(w, Qt::Key_Return, "1", "Kiso");
    ASSERT_EQ(selectedField(w), "fHinCD");
    press(Qt::Key_Return);
    ASSERT_EQ(selectedField(w), "fMei") << guidance();
    const int typedRow = w->DBGrd1->currentIndex().row();
    type("Stone");
    ASSERT_NE(focused(), w->DBGrd1) << "the name is still in the cell's editor";
    QTest::mouseClick(w->DBGrd1->viewport(), Qt::LeftButton, {}, cellCentre(w, typedRow, "fMSu"));
    settle();
    EXPECT_EQ(w->TblMei.field("fMei").asString(), "Stone") << boxesText();
    EXPECT_EQ(selectedField(w), "fMSu");
    EXPECT_EQ(w->DBGrd1->currentIndex().row(), typedRow);
}

// A set's code typed and left by a click, on the item tree or on another cell: its count is asked
// once, after the click, and the set's members are the item's lines that many times over.
TEST_F(Typing, ASetCodeLeftByAClickAsksItsCountAfterTheClick) {
    addDoorSet();
    for (const bool onTree : {true, false}) {
        TFrmMis* w = newEstimateOnLines();
        ASSERT_NE(w, nullptr);
        press(Qt::Key_Return);
        typeLinkLine(w, Qt::Key_Return, "1", "Set");
        ASSERT_EQ(selectedField(w), "fHinCD");

        bool clicking = false;
        std::vector<bool> asked;  // for each box shown: whether the click was still being handled
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<estimate::TFrmSetSu*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible() || QApplication::activeWindow() != box) {
                return;
            }
            asked.push_back(clicking);
            QWidget* keys = box->focusWidget() != nullptr ? box->focusWidget() : box;
            QTest::keyClicks(keys, "3");
            QTest::keyClick(keys, Qt::Key_Return);
        });
        closer.start();
        type("5001");
        ASSERT_NE(focused(), w->DBGrd1) << "the code is still in the cell's editor";
        clicking = true;
        clickAway(w, onTree);
        clicking = false;
        EXPECT_TRUE(asked.empty()) << onTree << " asked inside the click";
        EXPECT_TRUE(answered(asked)) << onTree;
        settle();
        closer.stop();
        EXPECT_EQ(asked, std::vector<bool>{false}) << onTree;
        std::vector<std::string> members;
        for (const Line& l : linesOf(w->key())) {
            if (l.kouNo == 1 && l.gyoNo > 1) {
                members.push_back(l.mei + " " + l.mSu);
            }
        }
        EXPECT_EQ(members, (std::vector<std::string>{"Door 3", "Frame 3"})) << onTree << boxesText();
        EXPECT_EQ(w->shownItem(), 1) << onTree;
        EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << onTree << focusName();
    }
}

// A code left in its cell by Ctrl+Tab to another estimate: its labour factor is asked after the
// key, once, for the line it was typed on, and the keys are then the other estimate's.
TEST_F(Typing, ACodeLeftByCtrlTabAsksItsFactorAfterTheKey) {
    addMasonWithFactors();
    TFrmMis* first = newEstimateOnLines();
    ASSERT_NE(first, nullptr);
    TFrmMis* second = newEstimateOnLines();
    ASSERT_NE(second, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(second, Qt::Key_Return, "1", "Kiso");
    ASSERT_EQ(selectedField(second), "fHinCD");

    bool pressing = false;
    std::vector<bool> asked;  // for each choice shown: whether the key was still being handled
    const auto chooser = chooseTheSecondFactor([&] { asked.push_back(pressing); });
    type("6001");
    ASSERT_NE(focused(), second->DBGrd1) << "the code is still in the cell's editor";
    pressing = true;
    QTest::keyClick(focused(), Qt::Key_Tab, Qt::ControlModifier);
    pressing = false;
    EXPECT_TRUE(asked.empty()) << "asked inside the key";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !asked.empty() && QApplication::activeModalWidget() == nullptr; }, 5000));
    settle();
    chooser->stop();
    EXPECT_EQ(asked, std::vector<bool>{false});
    EXPECT_EQ(frame_->MdiArea->activeSubWindow()->widget(), first);
    ASSERT_TRUE(second->LineEditing());
    EXPECT_EQ(second->TblMei.field("fHinCD").asString(), "6001");
    EXPECT_EQ(second->TblMei.field("fKake1").asInteger(), 2);
    EXPECT_DOUBLE_EQ(second->TblMei.field("fKake").asFloat(), 0.8);
    EXPECT_TRUE(linesOf(first->key()).empty());
}

// A code left in its cell for the material guide beside the window: the guide's click comes after
// the code is on its line, and the labour factor it needs is asked once, for that line.
TEST_F(Typing, ACodeLeftForTheGuideIsWrittenBeforeTheGuideActs) {
    addMasonWithFactors();
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(w, Qt::Key_Return, "1", "Kiso");
    ASSERT_EQ(selectedField(w), "fHinCD");
    ASSERT_NE(guides::FrmGid2, nullptr);
    ASSERT_TRUE(guides::FrmGid2->isVisible());
    QWidget* list = guides::FrmGid2->ShownList();
    ASSERT_NE(list, nullptr);

    std::vector<std::string> asked;
    const auto chooser =
        chooseTheSecondFactor([&] { asked.push_back(w->TblMei.field("fHinCD").asString()); });
    type("6001");
    ASSERT_NE(focused(), w->DBGrd1) << "the code is still in the cell's editor";
    auto* view = qobject_cast<QAbstractScrollArea*>(list);
    QWidget* target = view != nullptr ? view->viewport() : list;
    QApplication::setActiveWindow(guides::FrmGid2);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !asked.empty() && QApplication::activeModalWidget() == nullptr; }, 5000));
    settle();
    chooser->stop();
    EXPECT_EQ(asked, std::vector<std::string>{"6001"});
    ASSERT_TRUE(w->LineEditing());
    EXPECT_EQ(w->TblMei.field("fHinCD").asString(), "6001");
    EXPECT_EQ(w->TblMei.field("fKake1").asInteger(), 2);
    EXPECT_DOUBLE_EQ(w->TblMei.field("fKake").asFloat(), 0.8);
}

// 工事項目内訳印刷設定 › 印刷しない from the keyboard on an item chosen in the tree, then
// 明細ﾚｲｱｳﾄ選択: each is stored in the item's row and marks the estimate changed (closing it then
// asks to save); after the menu the keys are in the tree again.
TEST_F(Typing, PrintSettingsOfAnItemMarkTheEstimateChanged) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(w, Qt::Key_Return, "1", "Kiso");
    typeLine(w, Qt::Key_Return, "Glass", "3", "m2", "5000", "4000");
    press(Qt::Key_Escape);
    w->FModified = false;  // as after a save
    QTreeWidgetItem* node = w->nodeOfItem(1);
    ASSERT_NE(node, nullptr);
    w->Tree1->setCurrentItem(node);
    w->Tree1->setFocus();
    settle();
    ASSERT_EQ(focused(), w->Tree1) << focusName();
    ASSERT_EQ(w->shownItem(), 1);
    const auto itemRow = [this, w] {
        for (const Row& r : rowsOf("M8KBN.DB", w->key())) {
            if (number(r.at("fKouNo")) == 1) {
                return std::pair{number(r.at("fPrtFlg")), number(r.at("fLayout"))};
            }
        }
        return std::pair{-2.0, -2.0};
    };

    press(Qt::Key_M, Qt::AltModifier);  // 見積書
    press(Qt::Key_2);                   // 工事項目内訳印刷設定
    press(Qt::Key_N);                   // 印刷しない
    EXPECT_EQ(itemRow().first, 1.0);
    EXPECT_TRUE(w->FModified);
    EXPECT_EQ(focused(), w->Tree1) << focusName();
    // ← goes on in the tree, not to the page tabs (where it would show 表紙).
    press(Qt::Key_Left);
    EXPECT_EQ(w->PgcMis->currentWidget(), w->Tbs2);

    w->FModified = false;
    w->Tree1->setCurrentItem(node);
    settle();
    std::vector<std::string> shown;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<estimate::TFrmLay*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || !shown.empty()) {
            return;
        }
        shown.push_back(dialog->windowTitle().toStdString());
        dialog->CbLayout->setCurrentIndex(1);
        QTest::mouseClick(dialog->BtOk, Qt::LeftButton);
    });
    closer.start();
    press(Qt::Key_M, Qt::AltModifier);  // 見積書
    press(Qt::Key_X);                   // 明細ﾚｲｱｳﾄ選択
    closer.stop();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GT(itemRow().second, 0.0);
    EXPECT_EQ(itemRow().first, 1.0);
    EXPECT_TRUE(w->FModified);
}

// An existing line opened is typed in its own code's entry, not in the entry of the line before it
// (the root's link line): Enter from row mode on priced lines, reached with ↑ and ↓, then Tab through
// each row stops at 単価 and 原価 and stores the price.
TEST_F(Typing, AnExistingLineIsTypedInItsOwnCodesEntry) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(w, Qt::Key_Tab, "1", "Kiso");
    typeLine(w, Qt::Key_Tab, "Concrete 21N", "12.5", "m3", "15000", "12000");
    typeLine(w, Qt::Key_Tab, "Rebar D13", "2", "t", "90000", "80000");
    typeLine(w, Qt::Key_Tab, "Formwork", "40", "m2", "3500", "3000");
    press(Qt::Key_Escape);
    press(Qt::Key_Left);
    ASSERT_EQ(w->shownItem(), 0);
    const auto code = [w] { return w->TblMei.field("fHinCD").asString(); };
    const auto mode = [w] { return static_cast<int>(w->entryState().FCodeMode); };
    // The root's link line opened with Enter takes an item number.
    press(Qt::Key_Return);
    ASSERT_EQ(code(), "1");
    EXPECT_EQ(mode(), 0);
    press(Qt::Key_Escape);
    press(Qt::Key_Right);
    ASSERT_EQ(w->shownItem(), 1);
    presses(Qt::Key_Up, 4);
    press(Qt::Key_Down);
    ASSERT_EQ(w->TblMei.field("fMei").asString(), "Concrete 21N");
    ASSERT_FALSE(w->LineEditing());

    // Tab from the code cell on to the next line, `price` typed into 単価; the columns stopped at.
    const auto tabThrough = [&](const QString& price) {
        std::vector<std::string> stops;
        const int row = w->DBGrd1->currentIndex().row();
        for (int i = 0; i < 20 && w->DBGrd1->currentIndex().row() == row; ++i) {
            stops.push_back(selectedField(w));
            if (stops.back() == "fMTan") {
                type(price);
            }
            press(Qt::Key_Tab);
        }
        return stops;
    };
    const auto stopsAt = [](const std::vector<std::string>& stops, const char* field) {
        return std::find(stops.begin(), stops.end(), field) != stops.end();
    };

    press(Qt::Key_Return);
    ASSERT_EQ(selectedField(w), "fHinCD");
    EXPECT_EQ(mode(), 2) << "item-code entry on an item line";
    std::vector<std::string> stops = tabThrough("16000");
    EXPECT_TRUE(stopsAt(stops, "fMTan") && stopsAt(stops, "fMGen")) << testing::PrintToString(stops);

    // Stored, the line leaves the grid in row mode on the next line; ↓ onto the line after it and
    // Enter, after the link line was opened again.
    ASSERT_EQ(w->TblMei.field("fMei").asString(), "Rebar D13");
    ASSERT_FALSE(w->entryState().FGridEditing);
    press(Qt::Key_Left);
    press(Qt::Key_Return);
    ASSERT_EQ(mode(), 0);
    press(Qt::Key_Escape);
    press(Qt::Key_Right);
    ASSERT_EQ(w->shownItem(), 1);
    presses(Qt::Key_Up, 4);
    presses(Qt::Key_Down, 3);
    ASSERT_EQ(w->TblMei.field("fMei").asString(), "Formwork");
    press(Qt::Key_Return);
    EXPECT_EQ(mode(), 2);
    stops = tabThrough("4000");
    EXPECT_TRUE(stopsAt(stops, "fMTan") && stopsAt(stops, "fMGen")) << testing::PrintToString(stops);

    const std::vector<Line> expected{
        {0, 1, "1", "Kiso", "1", "540000", 540000},
        {1, 1, "91000", "Kiso", "0", "0", 0},
        {1, 2, "1001", "Concrete 21N", "12.5", "16000", 200000},
        {1, 3, "1001", "Rebar D13", "2", "90000", 180000},
        {1, 4, "1001", "Formwork", "40", "4000", 160000},
    };
    EXPECT_EQ(linesOf(w->key()), expected) << boxesText();
    EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << focusName();
}

// Ctrl+N from the main window: the guides that come with the first estimate open beside it and the
// keys stay in the estimate window, so its lines are typed at once from the menu's 明細.
TEST_F(Typing, ANewEstimateFromTheKeyboardKeepsTheKeysBesideItsGuides) {
    ASSERT_EQ(estimate::FrmMis, nullptr);
    QTest::keyClick(focused() != nullptr ? focused() : frame_.get(), Qt::Key_N, Qt::ControlModifier);
    settle();
    TFrmMis* w = estimate::FrmMis;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(guides::FrmGid2, nullptr);
    ASSERT_NE(guides::FrmGid, nullptr);
    EXPECT_TRUE(guides::FrmGid2->isVisible());
    EXPECT_TRUE(guides::FrmGid->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), frame_.get());
    // The cover's first field has the keys: the estimate number is typed at once.
    ASSERT_EQ(focused(), w->Tbs1->EditMisNo2) << focusName();
    type("A-001");
    EXPECT_EQ(w->Tbs1->EditMisNo2->text(), "A-001");

    press(Qt::Key_M, Qt::AltModifier);  // 見積書
    press(Qt::Key_M);                   // 明細
    ASSERT_EQ(w->PgcMis->currentWidget(), w->Tbs2);
    ASSERT_EQ(focused(), w->DBGrd1) << focusName();
    // The first line typed ahead of the window, from Enter in the empty grid to its name: no key
    // is lost on its way to the cell that opens for it.
    std::vector<std::pair<int, QString>> keys{{Qt::Key_Return, "\r"}};
    for (const auto& k : keysOf("1")) {
        keys.push_back(k);
    }
    keys.emplace_back(Qt::Key_Return, "\r");
    for (const auto& k : keysOf("Kiso")) {
        keys.push_back(k);
    }
    typeAhead(keys);
    ASSERT_TRUE(w->LineEditing());
    ASSERT_EQ(selectedField(w), "fMei") << guidance();
    EXPECT_EQ(w->TblMei.field("fHinCD").asString(), "1");
    ASSERT_NE(w->DBGrd1->InplaceEditor(), nullptr);
    EXPECT_EQ(w->DBGrd1->InplaceEditor()->text(), "Kiso");
    for (int i = 0; i < 12 && w->shownItem() == 0; ++i) {
        press(Qt::Key_Return);
    }
    ASSERT_EQ(w->shownItem(), 1) << boxesText();
    typeLine(w, Qt::Key_Return, "Glass", "3", "m2", "5000", "4000");
    const std::vector<Line> expected{{0, 1, "1", "Kiso", "1", "15000", 15000},
                                     {1, 1, "91000", "Kiso", "0", "0", 0},
                                     {1, 2, "1001", "Glass", "3", "5000", 15000}};
    EXPECT_EQ(linesOf(w->key()), expected);
    EXPECT_EQ(QApplication::activeWindow(), frame_.get());
    EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << focusName();
}

// The document's tool buttons are the open estimate's: none is offered with no estimate open, at
// start or after the last estimate window is closed from the keyboard, and no grid guidance stays.
// ｵｰﾄﾏｽﾀ is a mode that carries into the next estimate, no document command.
TEST_F(Typing, NoDocumentButtonIsOfferedWithoutAnEstimate) {
    const auto offered = [this] {
        std::string names;
        for (std::size_t bar = 1; bar < frame_->ToolBars.size(); ++bar) {
            for (const QAction* button : frame_->ToolBars[bar]->actions()) {
                if (button->isEnabled() && !button->isSeparator() && button != frame_->SpAuto) {
                    names += button->objectName().toStdString() + " ";
                }
            }
        }
        return names;
    };
    EXPECT_EQ(offered(), "");
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(offered(), "");
    press(Qt::Key_Return);
    typeLine(w, Qt::Key_Return, "Glass", "3", "m2", "5000", "4000");
    ASSERT_EQ(linesOf(w->key()).size(), 1u);
    w->FModified = false;  // as after a save
    press(Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    ASSERT_TRUE(frame_->MdiArea->subWindowList().isEmpty());
    EXPECT_EQ(offered(), "");
    EXPECT_EQ(guidance().find("入力"), std::string::npos) << guidance();
}

// 印刷 from the keyboard, ﾌﾟﾚﾋﾞｭｰ, the preview closed, the print dialog cancelled: nothing a save
// would store has changed, so the estimate is not marked changed and closing it asks nothing.
TEST_F(Typing, APreviewAloneLeavesTheEstimateUnchanged) {
    installDefaultReports();
    TFrmMis* w = savedEstimateWithALine();
    ASSERT_NE(w, nullptr);

    std::vector<std::string> shown;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        const std::string last = shown.empty() ? std::string() : shown.back();
        if (modal == nullptr || QApplication::activeWindow() != modal) {
            return;  // the keys reach a box once it is up and active
        }
        if (auto* dialog = qobject_cast<printing::TFrmPg1*>(modal);
            dialog != nullptr && dialog->isVisible() && last != "print dialog") {
            // The first time ﾌﾟﾚﾋﾞｭｰ (Alt+W), after the preview ｷｬﾝｾﾙ (Esc).
            const bool previewed = last == "preview";
            shown.push_back("print dialog");
            QTest::keyClick(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog,
                            previewed ? Qt::Key_Escape : Qt::Key_W,
                            previewed ? Qt::NoModifier : Qt::AltModifier);
        } else if (auto* preview = qobject_cast<printing::TFrmPrv2*>(modal);
                   preview != nullptr && last != "preview") {
            shown.push_back("preview");
            QTest::keyClick(preview->focusWidget() != nullptr ? preview->focusWidget() : preview,
                            Qt::Key_Escape);
        }
    });
    closer.start();
    press(Qt::Key_F, Qt::AltModifier);  // ﾌｧｲﾙ
    press(Qt::Key_P);                   // 印刷
    closer.stop();
    EXPECT_EQ(shown, (std::vector<std::string>{"print dialog", "preview", "print dialog"})) << boxesText();
    EXPECT_FALSE(w->FModified);
    EXPECT_EQ(w->TblKen.state(), db::TableState::Browse);
    ASSERT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << focusName();
    boxes_.clear();
    press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(boxes_.empty()) << boxesText();
    EXPECT_TRUE(frame_->MdiArea->subWindowList().isEmpty());
}

// An estimate as saved, printed on the PDF-file printer from the print dialog of each report kind
// (ﾌｧｲﾙ › 印刷 for the 見積書, 帳票 › 原価明細表 and 材料集計表): the 見積書's print date is noted
// and each kind's slot is kept, but the estimate is no more changed than before, and Ctrl+F4
// closes it without a question.
TEST_F(Typing, APrintAloneLeavesTheEstimateUnchanged) {
    installDefaultReports();
    QPrinter& printer = print::currentPrinter();
    const std::string printerBefore = print::printerName(printer);
    ASSERT_TRUE(print::selectPrinter(printer, print::kPdfPrinterName));
    struct PutBack {
        std::string name;
        ~PutBack() { print::selectPrinter(print::currentPrinter(), name); }
    } putBack{printerBefore};

    struct Kind {
        const char* name;
        int menu;  // the menu of the bar, with Alt
        int item;  // the item's key in it
        const char* slotField;
    };
    const Kind kinds[] = {
        {"見積書", Qt::Key_F, Qt::Key_P, "fPPatNo"},
        {"原価明細表", Qt::Key_R, Qt::Key_G, "fGPatNo"},
        {"材料集計表", Qt::Key_R, Qt::Key_Z, "fZPatNo"},
    };
    // Lines typed without a code take class 1's: a material, so that the material summary has rows.
    addItemMasterRow("M7HIMST.DB",
                     {{"fCD", db::Value(1)}, {"fHinsyu", db::Value(100)}, {"fMei", db::Value("材料")}});
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const fs::path pdf = root_ / (std::string(kind.slotField) + ".pdf");
        boxAnswers_->answerSaveFiles([&pdf](const ui::SaveFileRequest&) { return pdf.string(); });
        TFrmMis* w = savedEstimateWithALine();
        ASSERT_NE(w, nullptr);

        int dialogShown = 0;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || QApplication::activeWindow() != modal) {
                return;  // the keys reach the dialog once it is up and active
            }
            if (qobject_cast<estimate::TFrmJyou*>(modal) != nullptr) {
                // The material summary's conditions before its first print: taken as they stand.
                auto* conditions = qobject_cast<estimate::TFrmJyou*>(modal);
                QTest::mouseClick(conditions->Button1, Qt::LeftButton, {},
                                  conditions->Button1->rect().center());
                return;
            }
            auto* dialog = qobject_cast<printing::TFrmPg1*>(modal);
            if (dialog == nullptr) {
                return;
            }
            // The first time a click on 印刷, when it is back after the print ｷｬﾝｾﾙ (Esc).
            if (dialogShown++ == 0) {
                QTest::mouseClick(dialog->BtnPrt, Qt::LeftButton, {}, dialog->BtnPrt->rect().center());
            } else {
                QTest::keyClick(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog,
                                Qt::Key_Escape);
            }
        });
        closer.start();
        press(kind.menu, Qt::AltModifier);
        press(kind.item);
        closer.stop();
        EXPECT_EQ(dialogShown, 2) << boxesText();
        EXPECT_TRUE(fs::exists(pdf)) << boxesText() << (w->materialSummary().empty() ? " no materials" : "");
        w->TblKen.refresh();
        if (std::string(kind.slotField) == "fPPatNo") {
            EXPECT_FALSE(w->TblKen.field("fPrDate").isNull()) << "the print is noted";
        }
        EXPECT_FALSE(w->TblKen.field(kind.slotField).asString().empty()) << "the slot used is kept";
        EXPECT_FALSE(w->FModified);
        boxes_.clear();
        press(Qt::Key_F4, Qt::ControlModifier);
        EXPECT_TRUE(boxes_.empty()) << boxesText();
        EXPECT_TRUE(frame_->MdiArea->subWindowList().isEmpty());
        if (!frame_->MdiArea->subWindowList().isEmpty()) {
            return;
        }
    }
}

// Every command of the estimate window that asks before it acts (its menu items with "...", and
// 再計算), run from its menu item on an estimate as saved and cancelled at once: Esc in every
// dialog it shows, ｷｬﾝｾﾙ or いいえ to every question, no file chosen. None of them leaves the
// estimate marked changed, so Ctrl+F4 then closes it without a question.
TEST_F(Typing, EveryCommandCancelledLeavesTheEstimateUnchanged) {
    TFrmMis* w = savedEstimateWithALine();
    ASSERT_NE(w, nullptr);
    boxAnswers_.reset();
    boxAnswers_.emplace(
        [this](const ui::Message& m) {
            boxes_.push_back(m.text);
            switch (m.buttons) {
                case ui::Buttons::Ok:
                    return ui::Answer::Ok;
                case ui::Buttons::Yes:
                    return ui::Answer::Yes;
                case ui::Buttons::YesNo:
                    return ui::Answer::No;
                default:
                    return ui::Answer::Cancel;
            }
        },
        [](const ui::InputRequest&) { return std::optional<std::string>(); });
    boxAnswers_->answerSaveFiles([](const ui::SaveFileRequest&) { return std::optional<std::string>(); });

    std::vector<QAction*> commands;
    for (QAction* a : w->findChildren<QAction*>()) {
        const QString name = a->objectName();
        if (a->menu() == nullptr &&
            (a->text().endsWith(QStringLiteral("...")) || name == QStringLiteral("K11")) &&
            !name.endsWith(QStringLiteral("2"))) {  // the pop-up menu's twins of the menu bar's items
            commands.push_back(a);
        }
    }
    ASSERT_GE(commands.size(), 30u);
    int escapes = 0;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        ++escapes;
        QTest::keyClick(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog, Qt::Key_Escape);
    });
    for (QAction* command : commands) {
        const std::string name = command->objectName().toStdString() + " " + command->text().toStdString();
        SCOPED_TRACE(name);
        frame_->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        w->FModified = false;  // as after a save
        boxes_.clear();
        closer.start();
        if (command->isEnabled()) {
            command->trigger();
        }
        settle();
        closer.stop();
        EXPECT_FALSE(w->FModified) << name << "; boxes: " << boxesText();
    }
    EXPECT_GT(escapes, 10);
    w->FModified = false;
}

// The code guide shown (automatic guides off) names the list of the field that has the keys: 自社名
// in its code box; none in 労務単価, which takes no guide, and no list under the bare title; 自社名
// and its list again when the keys come back.
TEST_F(Typing, TheCodeGuidesTitleFollowsTheFieldWithTheKeys) {
    TFrmMis* w = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(w, nullptr);
    settle();
    ASSERT_NE(guides::FrmGid, nullptr);
    ASSERT_TRUE(guides::FrmGid->isVisible());
    const auto title = [] { return guides::FrmGid->windowTitle().toStdString(); };
    const auto click = [](QWidget* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        settle();
    };
    click(w->Tbs1->DbSyaCD);
    ASSERT_EQ(focused(), w->Tbs1->DbSyaCD) << focusName();
    EXPECT_EQ(title(), "ｺｰﾄﾞ ｶﾞｲﾄﾞ [自社名]");
    EXPECT_TRUE(guides::FrmGid->DBCtrGrd1->isVisible());
    click(w->Tbs1->EditRou1);
    ASSERT_EQ(focused(), w->Tbs1->EditRou1) << focusName();
    EXPECT_EQ(title(), "ｺｰﾄﾞ ｶﾞｲﾄﾞ");
    EXPECT_FALSE(guides::FrmGid->DBCtrGrd1->isVisible()) << "no list under the bare title";
    type("2");
    press(Qt::Key_Tab);
    EXPECT_EQ(title().find("自社名"), std::string::npos) << title() << " at " << focusName();
    click(w->Tbs1->DbSyaCD);
    EXPECT_EQ(title(), "ｺｰﾄﾞ ｶﾞｲﾄﾞ [自社名]");
    EXPECT_EQ(guides::FrmGid->Kind, 6);
    EXPECT_TRUE(guides::FrmGid->DBCtrGrd1->isVisible()) << "the list comes back with its title";
}

// An estimate opened in part from a damaged file (はい to the question) prints as such: every page
// of its PDF carries the mark, above the page's own content.
TEST_F(Typing, APartlyReadEstimatePrintsTheMarkOnEveryPage) {
    fs::create_directories(root_ / "reports");
    fs::create_directories(root_ / "home");
    ASSERT_GT(core::InstallDefaultLayouts(ZOLT_DEFAULT_LAYOUTS, root_ / "reports", root_ / "work"), 0);
    settings::IniFile((root_ / "home" / "ze80.ini"))
        .writeString("Path", "RepDir", (root_ / "reports").string() + "/");
    dbm_->TblDrv.refresh();
    const std::string layout = core::SettingsRecord(dbm_->TblDrv).fPPat(1);
    ASSERT_FALSE(layout.empty());
    writeBytes(file("cut.mi6"), join(smallEstimate()).substr(0, 8 * docfiles::kMi6RecordSize + 394));
    boxAnswers_.reset();
    boxAnswers_.emplace([this](const ui::Message& m) {
        boxes_.push_back(m.text);
        return m.buttons == ui::Buttons::YesNo || m.buttons == ui::Buttons::Yes ? ui::Answer::Yes
                                                                                : ui::Answer::Ok;
    });
    frame_->setOpenFileName(file("cut.mi6"));
    TFrmMis* w = estimate::TFrmMis::from(frame_->OpenEstimateFile(shell::kOpenNormal));
    ASSERT_NE(w, nullptr) << boxesText();
    ASSERT_FALSE(w->DamagedFile.empty());
    w->TblKen.edit();
    w->TblKen.field("fPPat1").setString(layout);
    w->TblKen.field("fPPatNo").setString("1");
    w->TblKen.post();

    const fs::path pdf = root_ / "cut.pdf";
    w->execDialog = [&pdf](QDialog& d) {
        auto& dialog = dynamic_cast<printing::TFrmPg1&>(d);
        dialog.show();
        dialog.cbOut->setChecked(true);
        dialog.cbOutClick();
        dialog.ChooseImageFile = [&pdf](const std::string&) { return pdf.string(); };
        dialog.BtnPreClick(dialog.BtnPrt);
        return static_cast<int>(QDialog::Rejected);
    };
    w->PrintSetup1Click();
    ASSERT_TRUE(fs::exists(pdf)) << boxesText();
    const int pages = std::stoi(testsupport::PdfInfoValue(pdf, "Pages"));
    ASSERT_GT(pages, 0);
    const std::string text = testsupport::PdfPlainText(pdf);
    const std::string mark = testsupport::PlainText(std::string(estimate::kDamagedPageNote));
    int marks = 0;
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        ++marks;
    }
    EXPECT_EQ(marks, pages) << text;
}

// 編集 › 見積書を複製 makes an estimate that is in no file: Ctrl+F4 on it asks to save it, as on a
// new estimate with lines; いいえ closes it, and the estimate it was made from stays as it was.
TEST_F(Typing, ADuplicateAsksBeforeItClosesUnsaved) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Return);
    typeLine(w, Qt::Key_Return, "Glass", "3", "m2", "5000", "4000");
    press(Qt::Key_Escape);
    w->FModified = false;               // as after a save
    press(Qt::Key_E, Qt::AltModifier);  // 編集
    press(Qt::Key_F);                   // 見積書を複製
    ASSERT_EQ(frame_->MdiArea->subWindowList().size(), 2) << boxesText();
    TFrmMis* copy = TFrmMis::from(estimate::EstimateWindowOf(frame_->MdiArea->activeSubWindow()->widget()));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, w);
    EXPECT_EQ(linesOf(copy->key()).size(), 1u);

    std::vector<std::string> asked;
    boxAnswers_.reset();
    boxAnswers_.emplace([&asked](const ui::Message& m) {
        asked.push_back(m.text);
        return m.buttons == ui::Buttons::YesNoCancel ? ui::Answer::No : ui::Answer::Ok;
    });
    const std::string question = "\r\n'" + copy->Caption + "' は変更されています。保存しますか？";
    press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(asked, std::vector<std::string>{question});
    ASSERT_EQ(frame_->MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(estimate::EstimateWindowOf(frame_->MdiArea->subWindowList().front()->widget()), w);
    EXPECT_FALSE(w->FModified);
}

// ﾌｧｲﾙ › 見積書ﾃｷｽﾄ出力 with a line opened by Enter and nothing typed into it: the file is written,
// the line is given up, not stored, and the estimate is not marked changed.
TEST_F(Typing, AnExportLeavesTheEstimateUnchanged) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Return);
    typeLine(w, Qt::Key_Return, "Glass", "3", "m2", "5000", "4000");
    press(Qt::Key_Escape);
    w->FModified = false;   // as after a save
    press(Qt::Key_Return);  // the line opened for editing, then left as it was
    ASSERT_TRUE(w->LineEditing());

    const fs::path exported = root_ / "export.txt";
    std::vector<std::string> shown;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            // The name is typed as a user does, once the dialog is up with the keys in its name
            // box: a name handed over with selectFile() is ignored while that box has the focus,
            // and the dialog would then open its folder on every accept and never close.
            auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (QApplication::activeWindow() != files || name == nullptr || !files->isAncestorOf(name) ||
                std::find(shown.begin(), shown.end(), "file") != shown.end()) {
                return;
            }
            shown.push_back("file");
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, QString::fromStdString(exported.string()));
            QTest::keyClick(name, Qt::Key_Return);
        } else if (auto* dialog = qobject_cast<exports::TFrmExp*>(modal);
                   dialog != nullptr && shown.empty()) {
            shown.push_back("export");
            // Clicked once the timer's handler has returned: the file question runs its own loop.
            QMetaObject::invokeMethod(dialog->BtnOk, &QPushButton::click, Qt::QueuedConnection);
        }
    });
    closer.start();
    press(Qt::Key_F, Qt::AltModifier);  // ﾌｧｲﾙ
    press(Qt::Key_E);                   // 見積書ﾃｷｽﾄ出力
    closer.stop();
    EXPECT_EQ(shown, (std::vector<std::string>{"export", "file"})) << boxesText();
    EXPECT_TRUE(fs::exists(exported));
    EXPECT_FALSE(w->FModified);
    EXPECT_EQ(linesOf(w->key()).size(), 1u);
    // The keys are the window's again: Ctrl+F4 closes it without a question.
    EXPECT_TRUE(focused() != nullptr && w->isAncestorOf(focused())) << focusName();
    boxes_.clear();
    press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(boxes_.empty()) << boxesText();
    EXPECT_TRUE(frame_->MdiArea->subWindowList().isEmpty());
}

// A line typed across to its 原価 cell and stored with ↓ scrolls the grid right; the new line
// starts in its code cell with the line number in sight again.
TEST_F(Typing, DownFromTheCostCellBringsTheLineNumberBackIntoSight) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    w->parentWidget()->showMaximized();
    settle();
    const auto columnOf = [w](const char* field) {
        const auto& columns = w->DBGrd1->Columns();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].FieldName == field) {
                return static_cast<int>(c);
            }
        }
        return -1;
    };
    // A wide name column, as a user drags it: 原価 lies beyond the grid's right edge.
    w->DBGrd1->setColumnWidth(columnOf("fMei"), w->DBGrd1->viewport()->width());
    press(Qt::Key_Return);
    const std::vector<std::pair<QString, std::string>> steps{
        {{}, "fHinCD"}, {"Glass", "fMei"}, {"3", "fMSu"}, {{}, "fGSu"}, {"m2", "fTani"}, {"5000", "fMTan"}};
    for (const auto& [text, field] : steps) {
        ASSERT_EQ(selectedField(w), field) << guidance();
        type(text);
        press(Qt::Key_Return);
    }
    ASSERT_EQ(selectedField(w), "fMGen");
    type("4000");
    ASSERT_GT(w->DBGrd1->horizontalScrollBar()->value(), 0)
        << "the grid is wide enough not to scroll: " << w->DBGrd1->viewport()->width() << " for "
        << w->DBGrd1->horizontalHeader()->length() << ", frame " << frame_->width() << ", window "
        << w->parentWidget()->width() << (w->parentWidget()->isMaximized() ? " maximised" : "");
    press(Qt::Key_Down);
    settle();
    ASSERT_EQ(linesOf(w->key()).size(), 1u) << boxesText();
    EXPECT_EQ(selectedField(w), "fHinCD");
    const int lineNumber = columnOf("fGyoNo");
    ASSERT_GE(lineNumber, 0);
    EXPECT_GE(w->DBGrd1->columnViewportPosition(lineNumber), 0);
    EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << focusName();
}

// The status bar speaks of the page shown: no 見積番号 guidance on the detail page, and on the
// cover the guidance of the box with the keys, not the grid's keys.
TEST_F(Typing, TheStatusBarSpeaksOfThePageShown) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    const std::string misNo(core::InputGuideText(w->Tbs1->EditMisNo2->guidance));
    const std::string lines(core::InputGuideText(38));
    ASSERT_FALSE(misNo.empty());
    EXPECT_EQ(guidance().find(misNo), std::string::npos) << guidance();
    w->action("K2")->trigger();  // 表示 › 表紙
    settle();
    ASSERT_EQ(focused(), w->Tbs1->EditMisNo2) << focusName();
    EXPECT_NE(guidance().find(misNo), std::string::npos) << guidance();
    EXPECT_EQ(guidance().find(lines), std::string::npos) << guidance();
    w->action("K3")->trigger();  // 表示 › 明細
    settle();
    EXPECT_EQ(guidance().find(misNo), std::string::npos) << guidance();
}

// A number typed with a decimal point into a cover box is taken as typed, never with the point
// dropped and the digits after it joined to the number: a labour price that fits its field is
// kept with its fraction, one that does not is refused with the field's message and the price
// stays; a whole-number box refuses a fraction. Each is typed into the focused box and left with
// Enter; the header row holds what was accepted.
TEST_F(Typing, ACoverNumberTypedWithAPointIsTakenAsTypedOrRefused) {
    TFrmMis* w = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(w, nullptr);
    settle();
    struct Case {
        estimate::CoverEdit* box;
        const char* field;
        QString typed;
        std::string stored;   // the header's field afterwards
        std::string message;  // the box shown, empty for none
    };
    const Case cases[] = {
        {w->Tbs1->EditRou1, "fRoumu1", "21500", "21500", ""},
        // Seven characters: the field holds six, and the refusal says so.
        {w->Tbs1->EditRou1, "fRoumu1", "21500.5", "21500", std::string(estimate::kMsgLabourPrice)},
        {w->Tbs1->EditRou2, "fRoumu2", "1250.5", "1250.5", ""},
        {w->Tbs1->EditRou3, "fRoumu3", "3000*1.5", "4500", ""},
        {w->Tbs1->EditTanRistu, "fTRitsu", "1.5", "100",
         "\r\n'1.5' は有効な整数値ではありません (単価率)\r\n整数で入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        boxes_.clear();
        c.box->setFocus(Qt::OtherFocusReason);
        settle();
        ASSERT_EQ(focused(), c.box) << focusName();
        c.box->selectAll();
        type(c.typed);
        EXPECT_EQ(c.box->text(), c.typed) << "a key was dropped";
        press(Qt::Key_Return);
        EXPECT_EQ(w->TblKen.field(c.field).asString(), c.stored);
        EXPECT_EQ(boxes_,
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        if (!c.message.empty()) {
            EXPECT_EQ(focused(), c.box) << focusName();
        }
    }
    // The labour price's refusal names the limit it met.
    for (const char* limit : {"労務単価入力の誤り", "6 文字", "9,999.9"}) {
        EXPECT_NE(estimate::kMsgLabourPrice.find(limit), std::string_view::npos) << limit;
    }
    // Leaving the cover posts the header.
    press(Qt::Key_M, Qt::AltModifier);
    press(Qt::Key_M);
    const auto header = rowsOf("M8KENMEI.DB", w->key());
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].at("fRoumu1"), db::Value("21500"));
    EXPECT_EQ(header[0].at("fRoumu2"), db::Value("1250.5"));
    EXPECT_EQ(header[0].at("fTRitsu"), db::Value(100));
}

// The cover at the window's own size: the customer's name boxes get the room beside the short
// code box, and the 明細第１画面 choice is shown whole.
TEST_F(Typing, TheCoverGivesTheNamesTheRoomAndShowsItsRowsWhole) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    w->action("K2")->trigger();  // 表示 › 表紙
    settle();
    ASSERT_FALSE(w->parentWidget()->isMaximized());
    EXPECT_GE(w->Tbs1->EditTeiSaki->width(), 3 * w->Tbs1->EditTeiCD->width());
    EXPECT_GE(w->Tbs1->EditTeiSaki->width(),
              w->Tbs1->EditTeiSaki->fontMetrics().horizontalAdvance(QString(16, u'東')));
    EXPECT_GE(w->Tbs1->EditTeiSaki2->width(), w->Tbs1->EditTeiSaki->width() / 2);
    for (QWidget* choice : {static_cast<QWidget*>(w->Tbs1->DBRadioGroup1Item1),
                            static_cast<QWidget*>(w->Tbs1->DBRadioGroup1Item2)}) {
        EXPECT_GE(choice->height(), choice->sizeHint().height());
        const QRect onPage(choice->mapTo(w->Tbs1, QPoint(0, 0)), choice->size());
        EXPECT_TRUE(w->Tbs1->rect().contains(onPage))
            << onPage.y() << "+" << onPage.height() << " in " << w->Tbs1->height();
    }
}

// Two exports in a row: the second dialog proposes the estimate's own name in the folder the
// first export went to, not the first export's name with its path.
TEST_F(Typing, TheNextExportProposesTheEstimatesNameInTheExportsFolder) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    const fs::path out = root_ / "out";
    fs::create_directories(out);
    struct Proposal {
        QString name;
        QString folder;
    };
    // Runs ﾌｧｲﾙ › 見積書ﾃｷｽﾄ出力; the file dialog's proposal is kept and `typed` typed over it
    // (Esc when empty).
    const auto exportTyping = [&](const QString& typed) {
        std::optional<Proposal> proposal;
        bool exportShown = false;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) {
                return;
            }
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                if (QApplication::activeWindow() != files || name == nullptr || !files->isAncestorOf(name) ||
                    proposal) {
                    return;
                }
                proposal = Proposal{name->text(), files->directory().absolutePath()};
                if (typed.isEmpty()) {
                    QTest::keyClick(name, Qt::Key_Escape);
                    return;
                }
                QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(name, typed);
                QTest::keyClick(name, Qt::Key_Return);
            } else if (auto* dialog = qobject_cast<exports::TFrmExp*>(modal);
                       dialog != nullptr && !exportShown) {
                exportShown = true;
                QMetaObject::invokeMethod(dialog->BtnOk, &QPushButton::click, Qt::QueuedConnection);
            } else if (auto* dialog = qobject_cast<exports::TFrmExp*>(modal); dialog != nullptr && proposal) {
                dialog->reject();  // the cancelled file dialog leaves the export dialog open
            }
        });
        closer.start();
        press(Qt::Key_F, Qt::AltModifier);  // ﾌｧｲﾙ
        press(Qt::Key_E);                   // 見積書ﾃｷｽﾄ出力
        closer.stop();
        return proposal;
    };
    const auto first = exportTyping(QString::fromStdString((out / "x.txt").string()));
    ASSERT_TRUE(first) << boxesText();
    EXPECT_EQ(first->name.toStdString(), w->Caption + ".txt");
    ASSERT_TRUE(fs::exists(out / "x.txt"));
    const auto second = exportTyping(QString());
    ASSERT_TRUE(second) << boxesText();
    EXPECT_EQ(second->name.toStdString(), w->Caption + ".txt");
    EXPECT_EQ(fs::path(second->folder.toStdString()), out);
}

// The guides that come with the first estimate lie wholly on the screen, their title bars
// included, also where their stored place is off it; the estimate windows open within the area.
TEST_F(Typing, GuidesAndEstimateWindowsOpenWithinReach) {
    core::SettingsRegistry().setGide1Rect({100, 5000, 500, 5400});
    TFrmMis* first = newEstimateOnLines();
    TFrmMis* second = newEstimateOnLines();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (QWidget* guide : std::initializer_list<QWidget*>{guides::FrmGid, guides::FrmGid2}) {
        ASSERT_NE(guide, nullptr);
        QRect frame = guide->frameGeometry();
        frame.setHeight(ui::frameHeightOf(*guide));
        // Its title bar and its lower edge are on the screen; one wider than the screen starts at
        // its left edge.
        const bool across = frame.left() >= screen.left() &&
                            (frame.right() <= screen.right() || frame.left() == screen.left());
        EXPECT_TRUE(across && frame.top() >= screen.top() && frame.bottom() <= screen.bottom())
            << guide->objectName().toStdString() << " at " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height() << " on " << screen.width() << "x" << screen.height()
            << " min " << guide->minimumWidth();
    }
    const QRect area = frame_->MdiArea->viewport()->rect();
    for (TFrmMis* w : {first, second}) {
        const QRect child = w->parentWidget()->geometry();
        EXPECT_TRUE(area.contains(child))
            << child.x() << "," << child.y() << " " << child.width() << "x" << child.height();
    }
}

// A maximised estimate is cascaded when a second one opens, and 重ねて表示 cascades again: every
// window lies within the area, so no part of one (its memo box, its title bar) is out of reach
// behind a scroll bar.
TEST_F(Typing, CascadedWindowsFitTheArea) {
    frame_->resize(1100, 720);
    TFrmMis* first = newEstimateOnLines();
    ASSERT_NE(first, nullptr);
    first->parentWidget()->showMaximized();
    settle();
    TFrmMis* second = newEstimateOnLines();
    ASSERT_NE(second, nullptr);
    const auto expectWithin = [&](const char* when) {
        const QRect area = frame_->MdiArea->viewport()->rect();
        for (TFrmMis* w : {first, second}) {
            const QRect child = w->parentWidget()->geometry();
            EXPECT_TRUE(area.contains(child))
                << when << ": " << child.x() << "," << child.y() << " " << child.width() << "x"
                << child.height() << " in " << area.width() << "x" << area.height();
        }
        EXPECT_FALSE(first->parentWidget()->isMaximized()) << when;
    };
    expectWithin("opened");
    frame_->Cascade1->trigger();
    settle();
    expectWithin("cascaded");
}

// Items added to the item master outside its window (a text or price import) are in the material
// guide once the import is over, without reopening it.
TEST_F(Typing, TheMaterialGuideListsItemsAddedByAnImport) {
    addItemMasterRow("M7HIMST.DB",
                     {{"fCD", db::Value(3)}, {"fHinsyu", db::Value(100)}, {"fMei", db::Value("鋼材")}});
    addItemMasterRow("M8HINMEI.DB", {{"fCD", db::Value(3001)}, {"fMei", db::Value("鋼材1")}});
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    guides::TFrmGid2* guide = guides::FrmGid2;
    ASSERT_NE(guide, nullptr);
    guide->show();
    guide->ShowCode(3);
    settle();
    db::Table* listed = guide->DsrGHin.DataSet();
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(listed->recordCount(), 1);

    addItemMasterRow("M8HINMEI.DB", {{"fCD", db::Value(3002)}, {"fMei", db::Value("鋼材2")}});
    frame_->ItemMasterChanged(0);
    settle();
    ASSERT_EQ(guide->DsrGHin.DataSet(), listed);
    EXPECT_EQ(listed->recordCount(), 2);
}

// --- questions asked by entering a cell, and the keys across window switches ---

// Answers each 範囲入力 dialog once it is up and has the keys, as a user types into it: `answer`
// types into the dialog (its focused box) and closes it. Every dialog shown is counted with the
// range it offered.
class RangeDialogs {
public:
    explicit RangeDialogs(std::function<void(estimate::TFrmHani1&, QWidget*)> answer)
        : answer_(std::move(answer)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<estimate::TFrmHani1*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog == answered_ || !dialog->isVisible() ||
                QApplication::activeWindow() != dialog) {
                return;
            }
            answered_ = dialog;
            offered.push_back(dialog->Edit1->text().toStdString() + "-" +
                              dialog->Edit2->text().toStdString());
            answer_(*dialog, dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog);
        });
        timer_.start();
    }
    std::vector<std::string> offered;

private:
    std::function<void(estimate::TFrmHani1&, QWidget*)> answer_;
    QTimer timer_;
    QPointer<QDialog> answered_;
};

// The keys a range dialog is closed with: OK (Enter) on the range offered, Esc.
void okay(estimate::TFrmHani1&, QWidget* keys) {
    QTest::keyClick(keys, Qt::Key_Return);
}
void cancel(estimate::TFrmHani1&, QWidget* keys) {
    QTest::keyClick(keys, Qt::Key_Escape);
}

class TypingRanges : public Typing {
protected:
    // Item 1 of a new estimate typed from the root with three priced lines (2000, 6000 and 2000
    // yen), the keys left in the row mode of the item's lines.
    TFrmMis* itemWithThreeLines() {
        TFrmMis* w = newEstimateOnLines();
        if (w == nullptr) {
            return nullptr;
        }
        press(Qt::Key_Return);
        typeLinkLine(w, Qt::Key_Return, "1", "Kiso");
        typeLine(w, Qt::Key_Return, "Concrete", "2", "m3", "1000", "800");
        typeLine(w, Qt::Key_Return, "Rebar", "3", "t", "2000", "1500");
        typeLine(w, Qt::Key_Return, "Formwork", "4", "m2", "500", "300");
        press(Qt::Key_Escape);  // the new line after them is given up
        return w;
    }
    // Lets queued work run (a question asked after its key), as the program idles between keys.
    static void idle() {
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(20);
        }
    }
    // Clicks the cell of `field` in the grid's current row.
    static void clickCell(TFrmMis* w, const char* field) {
        const ui::TableModel* model = w->DBGrd1->Model();
        int column = -1;
        for (std::size_t i = 0; i < model->columns().size(); ++i) {
            if (model->columns()[i].FieldName == field) {
                column = static_cast<int>(i);
            }
        }
        ASSERT_GE(column, 0) << field;
        const QModelIndex cell = model->index(w->DBGrd1->currentIndex().row(), column);
        w->DBGrd1->scrollTo(cell);
        QTest::mouseClick(w->DBGrd1->viewport(), Qt::LeftButton, {}, w->DBGrd1->visualRect(cell).center());
        settle();
    }
    Line subtotalOf(TFrmMis* w) {
        for (const Line& l : linesOf(w->key())) {
            if (l.hinCD == "91001") {
                return l;
            }
        }
        return {};
    }
};

// A subtotal typed on a new line of an item (↓, 91001, Enter to its 見積数): the range is asked
// once, after the key, and OK or Esc leaves the program typing on in that cell; OK's range gives
// the subtotal its amount.
TEST_F(TypingRanges, ASubtotalsRangeIsAskedOnceAfterTheKey) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Esc");
        TFrmMis* w = itemWithThreeLines();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->shownItem(), 1);
        ASSERT_FALSE(w->LineEditing());
        RangeDialogs dialogs(ok ? okay : cancel);
        press(Qt::Key_Down);
        ASSERT_TRUE(w->LineEditing());
        ASSERT_EQ(selectedField(w), "fHinCD");
        type("91001");
        for (int i = 0; i < 4 && dialogs.offered.empty(); ++i) {
            press(Qt::Key_Return);
        }
        idle();
        ASSERT_EQ(dialogs.offered.size(), 1u) << boxesText();
        EXPECT_EQ(dialogs.offered.front(), "1-4");
        // Typing goes on in the range cell of the same window.
        EXPECT_EQ(frame_->MdiArea->activeSubWindow()->widget(), w);
        EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << focusName();
        EXPECT_EQ(selectedField(w), "fMSu");
        ASSERT_TRUE(w->LineEditing());
        for (int i = 0; i < 12 && w->LineEditing(); ++i) {
            press(Qt::Key_Return);
        }
        idle();
        EXPECT_EQ(dialogs.offered.size(), 1u);
        const Line subtotal = subtotalOf(w);
        EXPECT_EQ(subtotal.gyoNo, 5);
        EXPECT_EQ(subtotal.kin, 10000.0);
        // The next estimate is opened a moment later, as a person would: the dialog's watch over
        // the keys has ended.
        QTest::qWait(600);
    }
}

// A stored subtotal edited (Enter) and its 見積数 cell clicked: the range is asked once per click,
// and neither OK nor Esc brings the dialog back; a new range chosen is the line's.
TEST_F(TypingRanges, AClickedRangeCellAsksOncePerClick) {
    TFrmMis* w = itemWithThreeLines();
    ASSERT_NE(w, nullptr);
    {
        RangeDialogs dialogs(okay);
        press(Qt::Key_Down);
        type("91001");
        for (int i = 0; i < 12 && subtotalOf(w).gyoNo == 0; ++i) {
            press(Qt::Key_Return);
        }
        ASSERT_EQ(subtotalOf(w).gyoNo, 5) << boxesText();
        press(Qt::Key_Escape);
    }
    ASSERT_FALSE(w->LineEditing());
    ASSERT_TRUE(w->TblMei.locate("fGyoNo", db::Value(5)));
    settle();

    int answers = 0;
    RangeDialogs dialogs([&answers](estimate::TFrmHani1& d, QWidget* keys) {
        if (++answers == 1) {
            // A new range: lines 2 to 3.
            d.Edit1->selectAll();
            QTest::keyClicks(d.Edit1, "2");
            d.Edit2->setFocus();
            d.Edit2->selectAll();
            QTest::keyClicks(d.Edit2, "3");
            QTest::keyClick(d.Edit2, Qt::Key_Return);
        } else {
            QTest::keyClick(keys, Qt::Key_Escape);
        }
    });
    press(Qt::Key_Return);
    ASSERT_TRUE(w->LineEditing());
    clickCell(w, "fMSu");
    idle();
    ASSERT_EQ(dialogs.offered, std::vector<std::string>{"1-4"});
    EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << focusName();
    clickCell(w, "fMei");
    clickCell(w, "fMSu");
    idle();
    EXPECT_EQ(dialogs.offered, (std::vector<std::string>{"1-4", "2-3"}));
    for (int i = 0; i < 12 && w->LineEditing(); ++i) {
        press(Qt::Key_Return);
    }
    idle();
    EXPECT_EQ(dialogs.offered.size(), 2u);
    EXPECT_EQ(subtotalOf(w).kin, 8000.0);
}

// Two estimates: Ctrl+Tab back to the first gives the keys to its grid, where its next line is
// typed; Ctrl+F4 of the second gives the first its keys back too, so ↓ starts a line at once.
TEST_F(Typing, AnActivatedEstimateGetsItsKeysBack) {
    TFrmMis* first = newEstimateOnLines();
    ASSERT_NE(first, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(first, Qt::Key_Return, "1", "Kiso");
    ASSERT_EQ(selectedField(first), "fHinCD");
    TFrmMis* second = newEstimateOnLines();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(focused(), second->DBGrd1) << focusName();

    press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(frame_->MdiArea->activeSubWindow()->widget(), first);
    EXPECT_TRUE(focused() == first->DBGrd1 || first->DBGrd1->isAncestorOf(focused())) << focusName();
    EXPECT_EQ(first->PgcMis->currentWidget(), first->Tbs2);
    typeLine(first, Qt::Key_Return, "Glass", "3", "m2", "5000", "4000");
    press(Qt::Key_Escape);
    ASSERT_FALSE(first->LineEditing());

    frame_->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
    settle();
    ASSERT_EQ(frame_->MdiArea->activeSubWindow()->widget(), second);
    second->FModified = false;
    press(Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    ASSERT_EQ(frame_->MdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(focused() == first->DBGrd1 || first->DBGrd1->isAncestorOf(focused())) << focusName();
    press(Qt::Key_Down);
    EXPECT_TRUE(first->LineEditing());
    EXPECT_EQ(selectedField(first), "fHinCD");
    const std::vector<Line> expected{{0, 1, "1", "Kiso", "1", "15000", 15000},
                                     {1, 1, "91000", "Kiso", "0", "0", 0},
                                     {1, 2, "1001", "Glass", "3", "5000", 15000}};
    EXPECT_EQ(linesOf(first->key()), expected);
}

// A new item registered from the root with ↓ after its name: the item opens on a new line whose
// code cell has the keys in the main window (the guides beside it take none), asking for an item
// code; Home turns it to item-number entry as the status bar offers, and the sub-item typed there
// is stored.
TEST_F(Typing, ANewItemOpenedByDownKeepsTheKeys) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Down);
    ASSERT_TRUE(w->LineEditing());
    enter("3");
    enter("Test");
    press(Qt::Key_Down);
    ASSERT_EQ(w->shownItem(), 3) << boxesText();
    ASSERT_TRUE(w->LineEditing());
    EXPECT_EQ(selectedField(w), "fHinCD");
    EXPECT_EQ(QApplication::activeWindow(), frame_.get());
    EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << focusName();
    EXPECT_NE(guidance().find(core::InputGuideText(26)), std::string::npos) << guidance();
    press(Qt::Key_Home);
    EXPECT_NE(guidance().find(core::InputGuideText(24)), std::string::npos) << guidance();
    enter("4");
    enter("Sub");
    press(Qt::Key_Down);
    EXPECT_EQ(w->shownItem(), 4) << boxesText();
    std::vector<std::string> stored;
    for (const Line& l : linesOf(w->key())) {
        stored.push_back(std::to_string(l.kouNo) + " " + l.hinCD + " " + l.mei);
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"0 3 Test", "3 91000 Test", "3 4 Sub", "4 91000 Sub"}));
}

// A click on the 明細 tab gives the keys to the grid, as the status bar says: Enter starts the
// first line of a new estimate.
TEST_F(Typing, AClickOnTheLinesTabGivesTheGridTheKeys) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    w->action("K2")->trigger();  // 表示 › 表紙
    settle();
    ASSERT_EQ(focused(), w->Tbs1->EditMisNo2) << focusName();
    QTabBar* tabs = w->PgcMis->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(w->PgcMis->indexOf(w->Tbs2)).center());
    settle();
    ASSERT_EQ(w->PgcMis->currentWidget(), w->Tbs2);
    EXPECT_EQ(focused(), w->DBGrd1) << focusName();
    EXPECT_NE(guidance().find(core::InputGuideText(38)), std::string::npos) << guidance();
    press(Qt::Key_Return);
    EXPECT_TRUE(w->LineEditing());
    EXPECT_EQ(selectedField(w), "fHinCD");
}

// A code typed on the cover and left by Tab or by a click: its check asks once the key or click has
// been handled (the application fails a test on a box inside a focus change), an accepted code is
// stored, and a refused one keeps the keys in its box with the stored code unchanged.
TEST_F(Typing, TheCoversChecksAskAfterTheKeyOrClickThatLeftTheBox) {
    TFrmMis* w = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(w, nullptr);
    settle();
    ASSERT_EQ(w->PgcMis->currentWidget(), w->Tbs1);
    const auto clickOn = [](QWidget* target) {
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        settle();
    };

    // A customer code the master lacks: the offer to register it comes once, after Tab.
    clickOn(w->Tbs1->EditTeiCD);
    ASSERT_EQ(focused(), w->Tbs1->EditTeiCD) << focusName();
    type("77");
    boxes_.clear();
    press(Qt::Key_Tab);
    EXPECT_EQ(boxesText(), "[提出先コードがありません！追加登録しますか？]");
    EXPECT_EQ(w->TblKen.field("fTeiCD").asString(), "77");
    EXPECT_NE(focused(), w->Tbs1->EditTeiCD) << focusName();

    // A tax mode out of range, left by Tab and by a click on another box: refused once each time,
    // the keys back in the box.
    const std::string mode = w->TblKen.field("fZSyori").asString();
    for (const bool byClick : {false, true}) {
        clickOn(w->Tbs1->EditSyoSyori);
        ASSERT_EQ(focused(), w->Tbs1->EditSyoSyori) << focusName();
        w->Tbs1->EditSyoSyori->selectAll();
        type("7");
        boxes_.clear();
        if (byClick) {
            clickOn(w->Tbs1->EditMemo);
        } else {
            press(Qt::Key_Tab);
        }
        EXPECT_EQ(boxes_.size(), 1U) << byClick << boxesText();
        EXPECT_EQ(focused(), w->Tbs1->EditSyoSyori) << byClick << focusName();
        EXPECT_EQ(w->TblKen.field("fZSyori").asString(), mode) << byClick;
        EXPECT_EQ(w->Tbs1->EditSyoSyori->text().toStdString(), mode) << byClick;
    }
}

// A click on the 明細 tab writes what is being typed on the cover first: the construction name
// typed heads the item tree, and a refused code keeps the cover shown with the keys in its box.
TEST_F(Typing, ThePageTabWritesTheCoverFirst) {
    TFrmMis* w = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(w, nullptr);
    settle();
    QTabBar* tabs = w->PgcMis->tabBar();
    const auto clickTab = [&](QWidget* page) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(w->PgcMis->indexOf(page)).center());
        settle();
    };
    QTest::mouseClick(w->Tbs1->EditKouMei, Qt::LeftButton, {}, w->Tbs1->EditKouMei->rect().center());
    settle();
    ASSERT_EQ(focused(), w->Tbs1->EditKouMei) << focusName();
    type("Shinchiku");
    clickTab(w->Tbs2);
    ASSERT_EQ(w->PgcMis->currentWidget(), w->Tbs2) << boxesText();
    EXPECT_EQ(w->TblKen.field("fKMei").asString(), "Shinchiku");
    ASSERT_NE(w->Tree1->topLevelItem(0), nullptr);
    EXPECT_NE(w->Tree1->topLevelItem(0)->text(0).toStdString().find("Shinchiku"), std::string::npos)
        << w->Tree1->topLevelItem(0)->text(0).toStdString();
    EXPECT_EQ(focused(), w->DBGrd1) << focusName();

    clickTab(w->Tbs1);
    QTest::mouseClick(w->Tbs1->EditSyoSyori, Qt::LeftButton, {}, w->Tbs1->EditSyoSyori->rect().center());
    settle();
    ASSERT_EQ(focused(), w->Tbs1->EditSyoSyori) << focusName();
    const std::string mode = w->TblKen.field("fZSyori").asString();
    w->Tbs1->EditSyoSyori->selectAll();
    type("7");
    boxes_.clear();
    clickTab(w->Tbs2);
    EXPECT_EQ(boxes_.size(), 1U) << boxesText();
    EXPECT_EQ(w->PgcMis->currentWidget(), w->Tbs1);
    EXPECT_EQ(focused(), w->Tbs1->EditSyoSyori) << focusName();
    EXPECT_EQ(w->TblKen.field("fZSyori").asString(), mode);
}

// Text still being typed on the cover is a change: closing the window asks to save it.
TEST_F(Typing, ClosingWhileTypingOnTheCoverAsksToSave) {
    TFrmMis* w = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(w, nullptr);
    settle();
    QTest::mouseClick(w->Tbs1->EditKouMei, Qt::LeftButton, {}, w->Tbs1->EditKouMei->rect().center());
    settle();
    ASSERT_EQ(focused(), w->Tbs1->EditKouMei) << focusName();
    w->FModified = false;
    type("Kaisou");
    boxes_.clear();
    press(Qt::Key_F4, Qt::ControlModifier);  // the box's answer here is neither はい nor いいえ
    EXPECT_NE(boxesText().find("は変更されています。保存しますか？"), std::string::npos) << boxesText();
    EXPECT_EQ(frame_->MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(w->TblKen.field("fKMei").asString(), "Kaisou");
}

// Ctrl+Q with two changed estimates open, one of them typing a line: each asks to save, いいえ
// closes it, and the windows go without a warning of the window area's.
TEST_F(Typing, CtrlQClosesTheWindowsWithoutWarnings) {
    TFrmMis* first = newEstimateOnLines();
    ASSERT_NE(first, nullptr);
    TFrmMis* second = newEstimateOnLines();
    ASSERT_NE(second, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(second, Qt::Key_Return, "1", "Kiso");
    first->FModified = true;  // as after a change of its cover
    ASSERT_TRUE(second->FModified);

    ui::setMessagePresenter({});
    int asked = 0;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::NoRole) {
                ++asked;
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
    });
    closer.start();
    const QtWarnings warnings;
    press(Qt::Key_Q, Qt::ControlModifier);
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(60);  // the boxes' watch over the keys outlives them a moment
    }
    closer.stop();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(frame_->MdiArea->subWindowList().isEmpty());
    // What the offscreen platform says of window features it lacks is no warning of the program's.
    std::string heard;
    for (const std::string& m : warnings.messages()) {
        if (m.rfind("This plugin does not support", 0) != 0) {
            heard += "[" + m + "]";
        }
    }
    EXPECT_EQ(heard, "");
}

// --- the estimate window after a pass of a new user ---

// An item whose lines were lost (a damaged estimate): → on its link line at the root starts its
// first line, and while that line is typed the grid shows the item's own lines only, not the
// root's; the line is stored in the item.
TEST_F(Typing, AnEmptyItemShowsOnlyItsOwnLinesWhileItsFirstIsTyped) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(w, Qt::Key_Return, "1", "Kiso");
    typeLine(w, Qt::Key_Return, "Concrete", "2", "m3", "15000", "12000");
    press(Qt::Key_Escape);
    press(Qt::Key_Left);
    ASSERT_EQ(w->shownItem(), 0);
    press(Qt::Key_Down);
    typeLinkLine(w, Qt::Key_Return, "3", "Shomei");
    press(Qt::Key_Escape);
    press(Qt::Key_Left);
    ASSERT_EQ(w->shownItem(), 0);
    // The damage: item 3 has lost its lines, its heading line included.
    {
        db::Table lines(*session_, "ZOLTINI6", "M8MEISAI.DB");
        lines.open();
        lines.setRange({db::Value(w->key()), db::Value(3)}, {db::Value(w->key()), db::Value(3)});
        while (!lines.isEmpty()) {
            lines.first();
            lines.del();
        }
    }
    w->ShowKouItem(0);
    settle();
    ASSERT_EQ(shownNames(w), (std::vector<std::string>{"Kiso", "Shomei"}));
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    ASSERT_EQ(w->TblMei.field("fHinCD").asString(), "3");
    press(Qt::Key_Right);
    ASSERT_EQ(w->shownItem(), 3);
    ASSERT_EQ(w->LGyo->text(), "0");
    ASSERT_TRUE(w->LineEditing());
    EXPECT_EQ(shownNames(w), std::vector<std::string>{"*"});
    ASSERT_EQ(selectedField(w), "fHinCD");
    press(Qt::Key_Return);
    ASSERT_EQ(selectedField(w), "fMei") << guidance();
    type("Lamp");
    EXPECT_EQ(shownNames(w), std::vector<std::string>{"*"});
    press(Qt::Key_Return);
    enter("4");
    EXPECT_EQ(shownNames(w), std::vector<std::string>{"*"});
    for (int i = 0; i < 12 && w->LineEditing(); ++i) {
        press(Qt::Key_Return);
    }
    std::vector<std::string> stored;
    for (const Line& l : linesOf(w->key())) {
        stored.push_back(std::to_string(l.kouNo) + " " + l.hinCD + " " + l.mei + " " + l.mSu);
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"0 1 Kiso 1", "0 3 Shomei 1", "1 91000 Kiso 0",
                                                "1 1001 Concrete 2", "3 1001 Lamp 4"}))
        << boxesText();
    EXPECT_EQ(shownNames(w), (std::vector<std::string>{"Lamp", "*"}));
}

// A class number typed into the code cell of an item's line, with the material guide hidden: the
// guide comes up on that class's items, without the keys, which stay in the cell to type the item.
TEST_F(Typing, AClassNumberInTheCodeCellShowsTheMaterialGuide) {
    addItemMasterRow("M7HIMST.DB",
                     {{"fCD", db::Value(2)}, {"fHinsyu", db::Value(100)}, {"fMei", db::Value("電線")}});
    addItemMasterRow(
        "M8HINMEI.DB",
        {{"fCD", db::Value(2001)}, {"fMei", db::Value("VVF 2.0")}, {"fTanka", db::Value(120.0)}});
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(w, Qt::Key_Return, "1", "Denki");
    ASSERT_EQ(selectedField(w), "fHinCD");
    guides::TFrmGid2* guide = guides::FrmGid2;
    ASSERT_NE(guide, nullptr);
    guide->close();
    settle();
    ASSERT_FALSE(guide->isVisible());

    enter("2");
    EXPECT_TRUE(guide->isVisible());
    ASSERT_NE(guide->DsrGHin.DataSet(), nullptr);
    EXPECT_FALSE(guide->ShowsClasses());
    EXPECT_EQ(guide->DsrGHin.DataSet()->field("fCD").asInteger(), 2001);
    EXPECT_EQ(QApplication::activeWindow(), frame_.get());
    EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << focusName();
    EXPECT_EQ(selectedField(w), "fHinCD");
    EXPECT_NE(guidance().find(core::InputGuideText(27)), std::string::npos) << guidance();

    enter("2001");
    for (int i = 0; i < 12 && w->LineEditing(); ++i) {
        press(Qt::Key_Return);
    }
    std::vector<std::string> stored;
    for (const Line& l : linesOf(w->key())) {
        stored.push_back(std::to_string(l.kouNo) + " " + l.hinCD + " " + l.mei);
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"0 1 Denki", "1 91000 Denki", "1 2001 VVF 2.0"}))
        << boxesText();
}

// The status bar speaks of the control with the keys: an estimate opened from a file while another
// one's lines are shown has them in its cover's first box, and closing it gives the other's grid
// its keys and its guidance back, so ↓ starts a line there.
TEST_F(Typing, TheStatusBarFollowsTheKeysAcrossOpeningAndClosing) {
    const std::string misNo(core::InputGuideText(1));
    const std::string lines(core::InputGuideText(38));
    TFrmMis* first = newEstimateOnLines();
    ASSERT_NE(first, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(first, Qt::Key_Return, "1", "Kiso");
    press(Qt::Key_Escape);
    ASSERT_FALSE(first->LineEditing());
    ASSERT_NE(guidance().find(lines), std::string::npos) << guidance();

    writeBytes(file("saved.mi6"), join(smallEstimate()));
    frame_->setOpenFileName(file("saved.mi6"));
    TFrmMis* opened = TFrmMis::from(frame_->OpenEstimateFile(shell::kOpenNormal));
    settle();
    ASSERT_NE(opened, nullptr) << boxesText();
    ASSERT_EQ(frame_->MdiArea->activeSubWindow()->widget(), opened);
    ASSERT_EQ(focused(), opened->Tbs1->EditMisNo2) << focusName();
    EXPECT_NE(guidance().find(misNo), std::string::npos) << guidance();
    EXPECT_EQ(guidance().find(lines), std::string::npos) << guidance();

    opened->FModified = false;
    press(Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    ASSERT_EQ(frame_->MdiArea->subWindowList().size(), 1);
    ASSERT_TRUE(focused() == first->DBGrd1 || first->DBGrd1->isAncestorOf(focused())) << focusName();
    EXPECT_NE(guidance().find(lines), std::string::npos) << guidance();
    EXPECT_EQ(guidance().find(misNo), std::string::npos) << guidance();
    press(Qt::Key_Down);
    EXPECT_TRUE(first->LineEditing());
    EXPECT_NE(guidance().find(core::InputGuideText(26)), std::string::npos) << guidance();
}

// After a paste the cursor's row is the row marked: the ▶ of the grid's row indicator and the
// highlighted row stand on the pasted line.
TEST_F(Typing, APastedLineIsBothTheCursorsAndTheMarkedRow) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(w, Qt::Key_Return, "1", "Kiso");
    typeLine(w, Qt::Key_Return, "Board", "30", "m2", "1200", "900");
    typeLine(w, Qt::Key_Return, "Paint", "30", "m2", "800", "500");
    typeLine(w, Qt::Key_Return, "Cloth", "60", "m2", "1000", "700");
    press(Qt::Key_Escape);
    ASSERT_FALSE(w->LineEditing());
    press(Qt::Key_Up);
    ASSERT_EQ(w->TblMei.field("fMei").asString(), "Paint");
    press(Qt::Key_E, Qt::AltModifier);  // 編集
    press(Qt::Key_C);                   // ｺﾋﾟｰ
    press(Qt::Key_Up);
    ASSERT_EQ(w->TblMei.field("fMei").asString(), "Board");
    press(Qt::Key_E, Qt::AltModifier);  // 編集
    press(Qt::Key_P);                   // 貼り付け
    settle();
    EXPECT_EQ(storedNames(w, false), (std::vector<std::string>{"Kiso", "Paint", "Board", "Paint", "Cloth"}))
        << boxesText();
    const int cursor = w->DBGrd1->currentIndex().row();
    const int indicator = w->DBGrd1->Model()->currentRow();
    EXPECT_EQ(cursor, indicator);
    EXPECT_EQ(w->DBGrd1->Model()->headerData(indicator, Qt::Vertical).toString(), QString::fromUtf8("▶"));
    std::vector<int> marked;
    for (const QModelIndex& index : w->DBGrd1->selectionModel()->selectedRows()) {
        marked.push_back(index.row());
    }
    EXPECT_EQ(marked, std::vector<int>{cursor});
    EXPECT_EQ(w->TblMei.field("fMei").asString(), "Paint");
    EXPECT_EQ(w->TblMei.field("fGyoNo").asInteger(), 2);
}

// A new item inserted at the root with Ins: once its link line is entered the window shows the
// item with its row indicator at once, the ▶ on its line, not only after ↓.
TEST_F(Typing, AnItemInsertedAtTheRootShowsItsRowIndicatorAtOnce) {
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(w, Qt::Key_Return, "1", "Kiso");
    press(Qt::Key_Escape);
    press(Qt::Key_Left);
    ASSERT_EQ(w->shownItem(), 0);
    press(Qt::Key_Insert);
    ASSERT_TRUE(w->LineEditing()) << focusName() << guidance();
    typeLinkLine(w, Qt::Key_Return, "2", "Naiso");
    settle();
    QHeaderView* indicator = w->DBGrd1->verticalHeader();
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_GE(indicator->width(), indicator->fontMetrics().horizontalAdvance(QString::fromUtf8("▶")));
    EXPECT_GE(w->DBGrd1->viewport()->x(), indicator->width());
    const int row = w->DBGrd1->currentIndex().row();
    EXPECT_EQ(w->DBGrd1->Model()->headerData(row, Qt::Vertical).toString().toStdString(),
              w->LineEditing() ? "*" : "▶");
    std::vector<std::string> stored;
    for (const Line& l : linesOf(w->key())) {
        stored.push_back(std::to_string(l.kouNo) + " " + std::to_string(l.gyoNo) + " " + l.hinCD + " " +
                         l.mei);
    }
    EXPECT_EQ(stored,
              (std::vector<std::string>{"0 1 2 Naiso", "0 2 1 Kiso", "1 1 91000 Kiso", "2 1 91000 Naiso"}))
        << boxesText();
}

// A short estimate from the keyboard alone: the cover typed field by field with Enter, an item with
// three lines (Enter between the cells of the first, Tab between those of the second with a
// quantity the window refuses and its correction, ↓ storing the third), saved from the menu and
// reopened. The file holds the lines and totals at the format's offsets, and the reopened window
// the same rows.
TEST_F(Typing, AShortEstimateTypedFromTheKeyboardIsSavedAndReopensWhole) {
    tis_.open();
    tis_.append();
    tis_.field("fTeiCD").setValue(db::Value(1));
    tis_.field("fTei1").setValue(db::Value("Yamada"));
    tis_.field("fTei2").setValue(db::Value("Jimubu kacho"));
    tis_.post();
    const fs::path saved = root_ / "files" / "E-001.mi6";

    // Each file dialog, once up with the keys in its name box, gets the path typed and Enter.
    std::vector<std::string> dialogs;
    QPointer<QFileDialog> answered;
    QTimer files;
    files.setInterval(20);
    QObject::connect(&files, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (dialog == nullptr || !dialog->isVisible() || QApplication::activeWindow() != dialog ||
            name == nullptr || !dialog->isAncestorOf(name)) {
            return;
        }
        if (answered == dialog) {
            // Still up after the name and Enter: the name was not taken.
            dialogs.push_back("not taken");
            dialog->reject();
            return;
        }
        answered = dialog;
        dialogs.push_back("typed");
        // The path goes into the box whole: typed, it would open the box's list of matching names,
        // which offscreen stays the active window after the dialog and takes the keys from the
        // estimate (on a display it goes with the dialog).
        name->setText(QString::fromStdString(saved.string()));
        QTest::keyClick(name, Qt::Key_Return);
    });
    files.start();

    QTest::keyClick(focused() != nullptr ? focused() : frame_.get(), Qt::Key_N, Qt::ControlModifier);
    settle();
    TFrmMis* w = estimate::FrmMis;
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(focused(), w->Tbs1->EditMisNo2) << focusName();
    enter("E-001");
    for (int i = 0; i < 8 && focused() != w->Tbs1->EditTeiCD; ++i) {
        press(Qt::Key_Return);
    }
    ASSERT_EQ(focused(), w->Tbs1->EditTeiCD) << focusName();
    enter("1");
    EXPECT_EQ(w->Tbs1->EditTeiSaki->text(), "Yamada");
    for (int i = 0; i < 12 && focused() != w->Tbs1->EditKouMei; ++i) {
        press(Qt::Key_Return);
    }
    ASSERT_EQ(focused(), w->Tbs1->EditKouMei) << focusName();
    enter("Denki kaishu");
    ASSERT_EQ(focused(), w->Tbs1->EditKouBasyo) << focusName();
    enter("Machida");

    press(Qt::Key_M, Qt::AltModifier);  // 見積書
    press(Qt::Key_M);                   // 明細
    ASSERT_EQ(focused(), w->DBGrd1) << focusName();
    press(Qt::Key_Return);
    typeLinkLine(w, Qt::Key_Return, "1", "Kansen koji");
    typeLine(w, Qt::Key_Return, "Cable CV38", "120", "m", "4567890.5", "3197523.5");

    // The second line with Tab; fourteen digits are more than a quantity holds.
    ASSERT_EQ(selectedField(w), "fHinCD");
    press(Qt::Key_Tab);
    ASSERT_EQ(selectedField(w), "fMei");
    type("Breaker");
    press(Qt::Key_Tab);
    ASSERT_EQ(selectedField(w), "fMSu");
    type("99999999999999");
    boxes_.clear();
    press(Qt::Key_Tab);
    EXPECT_EQ(boxesText(), "[項目 '見積数' は6桁以内（少数点以下最大3桁）で入力してください]");
    ASSERT_EQ(selectedField(w), "fMSu") << "the refused cell keeps the cursor";
    EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << focusName();
    type("3");
    press(Qt::Key_Tab);
    ASSERT_EQ(selectedField(w), "fGSu");
    press(Qt::Key_Tab);
    type("ko");
    press(Qt::Key_Tab);
    ASSERT_EQ(selectedField(w), "fMTan");
    type("25000");
    press(Qt::Key_Tab);
    type("18000");
    for (int i = 0; i < 12 && linesOf(w->key()).size() < 4; ++i) {
        press(Qt::Key_Tab);
    }
    ASSERT_EQ(linesOf(w->key()).size(), 4u) << boxesText();

    // The third line stored with ↓ from its price: the next line waits in its code cell.
    ASSERT_EQ(selectedField(w), "fHinCD");
    press(Qt::Key_Tab);
    type("Rodo");
    press(Qt::Key_Tab);
    type("2");
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    type("nin");
    press(Qt::Key_Tab);
    ASSERT_EQ(selectedField(w), "fMTan");
    type("30000");
    press(Qt::Key_Down);
    ASSERT_EQ(linesOf(w->key()).size(), 5u) << boxesText();
    EXPECT_TRUE(w->LineEditing());
    EXPECT_EQ(selectedField(w), "fHinCD");
    press(Qt::Key_Escape);
    EXPECT_EQ(boxes_.size(), 1u) << boxesText();

    const std::vector<Line> typed{
        {0, 1, "1", "Kansen koji", "1", "548281860", 548281860},
        {1, 1, "91000", "Kansen koji", "0", "0", 0},
        {1, 2, "1001", "Cable CV38", "120", "4567890.5", 548146860},
        {1, 3, "1001", "Breaker", "3", "25000", 75000},
        {1, 4, "1001", "Rodo", "2", "30000", 60000},
    };
    EXPECT_EQ(linesOf(w->key()), typed);

    press(Qt::Key_F, Qt::AltModifier);  // ﾌｧｲﾙ
    press(Qt::Key_S);                   // 上書き保存: a new estimate asks for its name
    ASSERT_EQ(dialogs.size(), 1u) << boxesText();
    ASSERT_TRUE(fs::exists(saved)) << boxesText();
    EXPECT_FALSE(w->FModified);
    EXPECT_EQ(w->windowTitle(), "E-001");

    // The file, record by record: the lines (type 3) and the totals of header record C (type 2).
    struct StoredLine {
        std::int64_t kouNo, gyoNo;
        std::int32_t hinCD;
        std::string mei;
        double mSu, mTan, mGen, kin, gen;
        bool operator==(const StoredLine&) const = default;
    };
    std::vector<StoredLine> lines;
    std::optional<std::pair<double, double>> totals;
    {
        std::ifstream in(saved, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size() % docfiles::kMi6RecordSize, 0u);
        for (std::size_t at = 0; at < bytes.size(); at += docfiles::kMi6RecordSize) {
            docfiles::Mi6Record r{};
            std::memcpy(r.data(), bytes.data() + at, r.size());
            if (r[0] == 3) {
                const std::string_view mei = bytesAt(r, 76, 80);
                lines.push_back({i16At(r, 1), i16At(r, 3), i32At(r, 5),
                                 std::string(mei.substr(0, mei.find('\0'))), f64At(r, 156), f64At(r, 185),
                                 f64At(r, 201), f64At(r, 233), f64At(r, 241)});
            } else if (r[0] == 2) {
                totals = std::pair{f64At(r, 307), f64At(r, 315)};
            }
        }
    }
    const std::vector<StoredLine> inFile{
        {0, 1, 1, "Kansen koji", 1, 548281860, 383756820, 548281860, 383756820},
        {1, 1, 91000, "Kansen koji", 0, 0, 0, 0, 0},
        {1, 2, 1001, "Cable CV38", 120, 4567890.5, 3197523.5, 548146860, 383702820},
        {1, 3, 1001, "Breaker", 3, 25000, 18000, 75000, 54000},
        {1, 4, 1001, "Rodo", 2, 30000, 0, 60000, 0},
    };
    EXPECT_EQ(lines, inFile);
    ASSERT_TRUE(totals.has_value());
    EXPECT_EQ(totals->first, 548281860.0);
    EXPECT_EQ(totals->second, 383756820.0);

    // Closed without a question, then opened from the menu by its name.
    boxes_.clear();
    press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(boxes_.empty()) << boxesText();
    ASSERT_TRUE(frame_->MdiArea->subWindowList().isEmpty());
    QTest::keyClick(focused() != nullptr ? focused() : frame_.get(), Qt::Key_O, Qt::ControlModifier);
    settle();
    files.stop();
    ASSERT_EQ(dialogs.size(), 2u) << boxesText();
    ASSERT_EQ(frame_->MdiArea->subWindowList().size(), 1) << boxesText();
    auto* reopened = qobject_cast<TFrmMis*>(frame_->MdiArea->subWindowList().front()->widget());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->TblKen.field("fMisNo2").asString(), "E-001");
    EXPECT_EQ(reopened->TblKen.field("fTeiCD").asString(), "1");
    EXPECT_EQ(reopened->TblKen.field("fTei1").asString(), "Yamada");
    EXPECT_EQ(reopened->TblKen.field("fKMei").asString(), "Denki kaishu");
    EXPECT_EQ(reopened->TblKen.field("fKBasyo").asString(), "Machida");
    EXPECT_EQ(reopened->TblKen.field("fKin").asFloat(), 548281860.0);
    EXPECT_EQ(reopened->TblKen.field("fGenka").asFloat(), 383756820.0);
    EXPECT_EQ(linesOf(reopened->key()), typed);
}

// --- the keys after a guide's pick or a price dialog ---

// The line being typed on the lines' page and the stored line of item 1, line `gyo`: code, 見積数,
// 原価数, amount and cost.
struct TypedLine {
    std::string hinCD;
    std::string mSu;
    std::string gSu;
    std::string mTan;
    std::string mGen;
    double kin;
    double gen;
    bool operator==(const TypedLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TypedLine& l) {
    return out << "{'" << l.hinCD << "', '" << l.mSu << "', '" << l.gSu << "', '" << l.mTan << "', '"
               << l.mGen << "', " << l.kin << ", " << l.gen << "}";
}

class KeysBack : public Typing {
protected:
    std::optional<TypedLine> storedLine(TFrmMis* w, int kouNo, int gyoNo) {
        for (const Row& r : rowsOf("M8MEISAI.DB", w->key())) {
            if (number(r.at("fKouNo")) != kouNo || number(r.at("fGyoNo")) != gyoNo) {
                continue;
            }
            const auto text = [&](const char* name) {
                const db::Value& v = r.at(name);
                return v.isNull() ? std::string() : v.isText() ? v.text() : estimate_test::show(v);
            };
            return TypedLine{text("fHinCD"), text("fMSu"),         text("fGSu"),        text("fMTan"),
                             text("fMGen"),  number(r.at("fKin")), number(r.at("fGen"))};
        }
        return std::nullopt;
    }
    // Class 2 材料 with item 2001 (price 1,000, cost 1,300).
    void addMaterialClass() {
        addItemMasterRow("M7HIMST.DB",
                         {{"fCD", db::Value(2)}, {"fHinsyu", db::Value(100)}, {"fMei", db::Value("材料")}});
        addItemMasterRow("M8HINMEI.DB", {{"fCD", db::Value(2001)},
                                         {"fMei", db::Value("Pipe 20A")},
                                         {"fTani", db::Value("m")},
                                         {"fTanka", db::Value(1000.0)},
                                         {"fGenka", db::Value(1300.0)}});
    }
    // The keys are in the grid of `w`, in the active estimate window of the main window.
    void expectKeysInGrid(TFrmMis* w) {
        EXPECT_EQ(QApplication::activeWindow(), frame_.get()) << focusName();
        EXPECT_EQ(frame_->MdiArea->activeSubWindow()->widget(), w);
        EXPECT_TRUE(focused() == w->DBGrd1 || w->DBGrd1->isAncestorOf(focused())) << focusName();
    }
    // A price calculator, once up with the keys: `digits` typed where its focus is, then Enter.
    static std::unique_ptr<QTimer> answerCalculator(const QString& digits, std::vector<std::string>& shown) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(20);
        QObject::connect(timer.get(), &QTimer::timeout, [digits, &shown] {
            auto* d = qobject_cast<estimate::PriceCalcDialog*>(QApplication::activeModalWidget());
            if (d == nullptr || !d->isVisible() || QApplication::activeWindow() != d) {
                return;
            }
            shown.push_back(d->windowTitle().toStdString());
            QWidget* keys = d->focusWidget() != nullptr ? d->focusWidget() : d;
            QTest::keyClicks(keys, digits);
            QTest::keyClick(keys, Qt::Key_Return);
        });
        timer->start();
        return timer;
    }
};

// F1: an item picked in the material guide by double-clicks on its class and its item, then Tab Tab
// 12.5 ↓ as after a typed code: the keys came back to the line's code cell, the line is stored with
// the quantity typed, and its 原価数 follows 見積数 as on a typed line (so it has its cost).
TEST_F(KeysBack, AnItemPickedInTheMaterialGuideLeavesTheKeysOnItsLine) {
    addMaterialClass();
    TFrmMis* w = newEstimateOnLines();
    ASSERT_NE(w, nullptr);
    press(Qt::Key_Return);
    typeLinkLine(w, Qt::Key_Return, "1", "Eisei");
    ASSERT_EQ(selectedField(w), "fHinCD");
    guides::TFrmGid2* guide = guides::FrmGid2;
    ASSERT_NE(guide, nullptr);
    guide->show();
    guide->ShowCode(2);
    settle();
    ASSERT_FALSE(guide->ShowsClasses());
    auto* list = qobject_cast<QAbstractItemView*>(guide->ShownList());
    ASSERT_NE(list, nullptr);
    // The user's click takes the keys to the guide; the double-click on the item picks it.
    QApplication::setActiveWindow(guide);
    list->setFocus(Qt::MouseFocusReason);
    settle();
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    settle();
    settle();
    ASSERT_TRUE(w->LineEditing()) << boxesText();
    EXPECT_EQ(w->TblMei.field("fHinCD").asString(), "2001");
    expectKeysInGrid(w);
    EXPECT_EQ(selectedField(w), "fHinCD");

    press(Qt::Key_Tab);
    EXPECT_EQ(selectedField(w), "fMei");
    press(Qt::Key_Tab);
    ASSERT_EQ(selectedField(w), "fMSu") << guidance();
    type("12.5");
    press(Qt::Key_Down);
    EXPECT_EQ(storedLine(w, 1, 2), (TypedLine{"2001", "12.5", "12.5", "1000", "1300", 12500, 16250}))
        << boxesText();
    EXPECT_TRUE(boxes_.empty()) << boxesText();
    expectKeysInGrid(w);
}

// F2: on a line being added, 労務費 or 合計×％ from the 単価 cell, answered with digits and Enter:
// the result is in 単価 and the keys go on from there, Tab to 原価, its digits, ↓ stores the line.
TEST_F(KeysBack, APriceDialogOnANewLineLeavesTheKeysInItsCell) {
    for (const char* command : {"MnRoum", "MnKei"}) {
        SCOPED_TRACE(command);
        TFrmMis* w = newEstimateOnLines();
        ASSERT_NE(w, nullptr);
        w->TblKen.edit();
        w->TblKen.field("fRoumu1").setFloat(15000);
        w->TblKen.post();
        press(Qt::Key_Return);
        typeLinkLine(w, Qt::Key_Return, "1", "Kucho");
        typeLine(w, Qt::Key_Return, "Duct", "10", "m", "2000", "1500");
        ASSERT_EQ(selectedField(w), "fHinCD");
        press(Qt::Key_Return);
        enter("Labour");
        enter("2");
        press(Qt::Key_Return);
        enter("nin");
        ASSERT_EQ(selectedField(w), "fMTan") << guidance();
        ASSERT_TRUE(w->LineEditing());

        std::vector<std::string> shown;
        const auto answer = answerCalculator(std::string(command) == "MnRoum" ? "1" : "10", shown);
        w->action(command)->trigger();
        settle();
        answer->stop();
        ASSERT_EQ(shown.size(), 1u) << boxesText();
        expectKeysInGrid(w);
        EXPECT_EQ(selectedField(w), "fMTan");
        press(Qt::Key_Tab);
        ASSERT_EQ(selectedField(w), "fMGen") << guidance();
        type("900");
        press(Qt::Key_Down);
        const std::string price = std::string(command) == "MnRoum" ? "15000" : "2000";
        const double amount = std::string(command) == "MnRoum" ? 30000 : 4000;
        EXPECT_EQ(storedLine(w, 1, 3), (TypedLine{"1001", "2", "2", price, "900", amount, 1800}))
            << boxesText();
        EXPECT_TRUE(boxes_.empty()) << boxesText();
        expectKeysInGrid(w);
        // The next command in an estimate of its own.
        if (w->LineEditing()) {
            w->TblMei.cancel();
        }
        w->FModified = false;
        frame_->MdiArea->closeAllSubWindows();
        settle();
    }
}

// The cover's boxes are walked with Tab as the screen shows them: top to bottom, and left to
// right within a row (the labour prices after the company and group, the memo last).
TEST_F(KeysBack, TabWalksTheCoverInScreenOrder) {
    TFrmMis* w = estimate::TFrmMis::from(frame_->NewEstimate());
    ASSERT_NE(w, nullptr);
    w->Tbs1->EditMisNo2->setFocus(Qt::OtherFocusReason);
    settle();
    std::vector<std::string> walked{focused()->objectName().toStdString()};
    for (int i = 0; i < 40 && qobject_cast<estimate::CoverEdit*>(focused()) != nullptr; ++i) {
        press(Qt::Key_Tab);
        if (qobject_cast<estimate::CoverEdit*>(focused()) != nullptr) {
            walked.push_back(focused()->objectName().toStdString());
        }
    }
    const std::vector<std::string> expected{
        "EditMisNo2",  "EditTeiNengou",  "EditTeiYY",    "EditTeiMM",    "EditTeiDD",  "EditTeiCD",
        "EditTeiSaki", "EditTeiSaki2",   "EditKeiCD",    "EditTanRistu", "EditHasu",   "EditTanCD",
        "EditTanMei",  "EditKouMei",     "EditKouBasyo", "EditYuuKigen", "EditBikou",  "EdGaiyo",
        "EdHarai",     "EditInsHyoudai", "EditJyuKu",    "EditSyoSyori", "EditSyoZei", "EditSyoHasu",
        "EditTanKu",   "DbSyaCD",        "EdGrpMei",     "EditRou1",     "EditRou2",   "EditRou3",
        "EditRou4",    "EditRou5",       "EditMemo"};
    EXPECT_EQ(walked, expected) << boxesText();
}

}  // namespace typing_scenario

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testsupport::FocusWatching<ui::Application> app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
