/*
 * Drives the application's main window through its real Qt widgets: menus, tool bars, stored
 * layout, closing, keys, error boxes, mail, file dialogs, printing and help. The fixture points
 * registry, program and runtime folders at a temporary directory through environment variables, so
 * a test prepares files or registry values first and then builds the shell::TFrmMain that takes
 * them up. Message boxes are answered at once and gathered in boxes_ for inspection. Modal dialogs
 * run an event loop of their own, so a timer set before the blocking call inspects and closes them
 * from inside. main creates the application object first, because widgets need one.
 */
#include "shell/tfrmmain.h"

#include <gtest/gtest.h>
#include <QPointer>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "core/settingsregistry.h"
#include "platform/db/errors.h"
#include "platform/mail/mail.h"
#include "platform/print/printers.h"
#include "platform/settings/registry.h"
#include "platform/ui/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "shell/documentwindow.h"
#include "shell/estimatefiletypes.h"
#include "shell/tfrmspr.h"
#include "shell/zemain.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/focuswatch.h"

namespace {

// Every test gets its own registry, program folder and runtime folder, and answers message boxes
// by recording them.
class Frame : public testing::Test {
protected:
    // The variables have to be in place before a test builds a frame, since start-up options are
    // expected to be in effect as soon as the constructor returns. A failed temporary folder ends
    // the set-up before anything is redirected.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qputenv("ZOLT6_REGISTRY", dir_.filePath("registry.ini").toUtf8());
        qputenv("ZOLT6_HOME", dir_.path().toUtf8());
        qputenv("ZOLT6_RUNTIME", dir_.filePath("run").toUtf8());
        // Answering Ok straight away keeps a box from waiting for a user, which would hang the
        // run. The handler captures this, so it must not outlive the fixture.
        boxAnswers_.emplace([this](const ui::Message& m) {
            boxes_.push_back(m);
            return ui::Answer::Ok;
        });
    }
    // The handler writes to boxes_ through the captured fixture, so it is taken down while the
    // fixture is still whole.
    void TearDown() override { boxAnswers_.reset(); }

    // Makes a new handle on each call, so a test that reads after closing a frame goes back to the
    // stored values and not to an object it had before.
    settings::Registry registry() const { return settings::Registry(core::kRegistryKey); }
    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }

    QTemporaryDir dir_;
    // Filled in the order the boxes appear. Tests clear it between steps so that a size of 1 means
    // exactly one box from the step just made.
    std::vector<ui::Message> boxes_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    // Passed to each frame. A test that needs a work or backup folder sets the callbacks here
    // before it builds the frame.
    shell::DataModuleHost host_;
};

TEST_F(Frame, MenusToolBarsAndPanels) {
    shell::TFrmMain frame(host_);
    QStringList titles;
    for (QAction* menu : frame.menuBar()->actions()) {
        titles << menu->text();
    }
    EXPECT_EQ(titles, QStringList({"ﾌｧｲﾙ(&F)", "品名管理(&K)", "ﾏｽﾀ登録(&N)", "帳票(&R)", "表示(&V)",
                                   "ｳｲﾝﾄﾞｳ(&W)", "ﾂｰﾙ(&T)", "ﾍﾙﾌﾟ(&H)"}));

    // An item is looked up by object name, then caption, enabled state and shortcut are compared.
    // An empty shortcut means that the item must have none.
    struct Item {
        const char* name;
        const char* caption;
        bool enabled;
        QKeySequence shortcut;
    };
    const Item items[] = {
        {"New1", "新規作成(&N)", true, QKeySequence("Ctrl+N")},
        {"Open1", "開く(&O)...", true, QKeySequence("Ctrl+O")},
        {"Exit1", "終了(&X)", true, QKeySequence("Ctrl+Q")},
        {"MnHin", "品名編集(&H)", true, QKeySequence("Ctrl+H")},
        {"L1", "積算資材単価ﾌｧｲﾙ入力(&L)...", true, {}},
        {"N18", "明細備考(&N)", true, {}},
        {"Minit1", "初期設定(&I)...", true, {}},
        {"MnLstHat", "発注書(&L)", false, {}},
        {"SBToku", "特殊行(&G)", true, {}},
        {"MnShowCap", "ﾎﾞﾀﾝの文字(&M)", true, {}},
        {"MnStatus", "ｽﾃｰﾀｽ ﾊﾞｰ(&S)", true, {}},
        {"MIGide1", "ｺｰﾄﾞｶﾞｲﾄﾞ 表示(&G)", true, QKeySequence("Ctrl+F1")},  // automatic guides off
        {"MIGide2", "材料ｶﾞｲﾄﾞ 表示(&Z)", true, QKeySequence("Ctrl+F2")},
        {"MnInit", "標準に戻す(&I)", true, {}},
        {"Cascade1", "重ねて表示(&C)", true, {}},
        {"C1", "全ﾏｽﾀﾌｧｲﾙのｺﾋﾟｰ(&C)", true, {}},
        {"N16", "ｻﾎﾟｰﾄ　ﾎｰﾑﾍﾟｰｼﾞ(&S)", true, {}},
        {"MnImage", "明細の画像(&G)", false, {}},
        {"ArrangeAll1", "ｱｲｺﾝの整列(&A)", true, {}},
        {"About1", "ﾊﾞｰｼﾞｮﾝ情報(&A)", true, {}},
    };
    for (const Item& item : items) {
        auto* action = frame.findChild<QAction*>(item.name);
        // Must be an ASSERT: the following lines dereference the pointer, and a renamed action
        // would otherwise crash the whole run instead of failing this test.
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text().toStdString(), item.caption) << item.name;
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.name;
        EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
    }
    // These items must exist yet stay invisible, so existence is checked first; a missing action
    // must not pass for a hidden one.
    for (const char* hidden : {"KEN1", "KBN1", "MEI1", "WKen1", "GRD1", "N19"}) {
        ASSERT_NE(frame.findChild<QAction*>(hidden), nullptr) << hidden;
        EXPECT_FALSE(frame.findChild<QAction*>(hidden)->isVisible()) << hidden;
    }

    const char* const barTitles[] = {"標準のﾎﾞﾀﾝ", "階層移動", "範囲処理", "単価・原価処理", "特殊行"};
    const int buttonCounts[] = {6, 12, 7, 11, 5};
    // Object names count from one while the array counts from zero: ToolBars[0] is named ToolBar1.
    // The titles and button counts above follow the array order.
    for (std::size_t i = 0; i < shell::kBandCount; ++i) {
        EXPECT_EQ(frame.ToolBars[i]->objectName(), QStringLiteral("ToolBar%1").arg(i + 1));
        EXPECT_EQ(frame.ToolBars[i]->windowTitle().toStdString(), barTitles[i]);
        EXPECT_EQ(frame.ToolBars[i]->actions().size(), buttonCounts[i]) << i;
    }
    EXPECT_EQ(frame.SpTree->text().toStdString(), "工事階層");
    EXPECT_EQ(frame.SpTree->toolTip().toStdString(), "工事階層の表示");
    EXPECT_TRUE(frame.SpTree->isCheckable());
    // No document: every button but 新規, 開く, 一覧で開く and ｵｰﾄﾏｽﾀ waits for its command or a
    // document.
    for (QToolBar* bar : frame.ToolBars) {
        // The comparison works both ways: the four named buttons must be enabled and the remaining
        // ones disabled, so a new button that starts enabled has to be added to this condition.
        for (QAction* button : bar->actions()) {
            const bool open = button == frame.SpBtn3 || button == frame.SpBtn4 || button == frame.SpHyo ||
                              button == frame.SpAuto;
            EXPECT_EQ(button->isEnabled(), open) << button->objectName().toStdString();
        }
    }

    // Only labels placed directly in the status bar are counted, so labels nested inside other
    // child widgets do not change the number.
    EXPECT_EQ(frame.StBar1->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size(), 5);
    EXPECT_EQ(frame.panelText(3).toStdString(), "歩掛 選択");
    // isHidden is asked instead of isVisible because the frame is never shown here: a child of an
    // unshown window is not visible even when nobody has hidden it.
    EXPECT_FALSE(frame.StBar1->isHidden());
    EXPECT_FALSE(frame.MnShowCap->isChecked());
    EXPECT_FALSE(frame.MnAutoG->isChecked());
    EXPECT_FALSE(frame.SpDEdit->isChecked());
    EXPECT_EQ(frame.ToolBars[0]->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // Layout entries hold the one-based number of the bar, in display order. With no stored layout
    // the last place, index 4, belongs to ToolBar4 and begins a new row, so ToolBar5 comes before
    // it.
    EXPECT_EQ(frame.barLayout().bands[4].toolBar, 4);
    EXPECT_TRUE(frame.barLayout().bands[4].breakBefore);
}

TEST_F(Frame, StartUpOptionsFromTheRegistry) {
    // Registry values to write first, then what a frame built afterwards must show. Values are
    // written as strings, including those read back as numbers or switches.
    struct Case {
        std::vector<std::pair<const char*, const char*>> values;
        const char* panel3;
        bool tableInput;
        bool statusBar;
        bool autoGuide;
        int saveAsNameSource;
    };
    // The first case writes nothing and so pins the defaults; the second sets each option away
    // from its default.
    const Case cases[] = {
        {{}, "歩掛 選択", false, true, false, 0},
        {{{"KakeKu", "3"}, {"DEdit", "1"}, {"StBar", "0"}, {"AutoG", "1"}, {"IniFName", "2"}},
         "歩掛 3",
         true,
         false,
         true,
         2},
        // Names match without regard to case; a value that is no number takes the default.
        {{{"Kakeku", "5"}}, "歩掛 5", false, true, false, 0},
        {{{"KAKEKU", "abc"}, {"stbar", "1"}}, "歩掛 選択", false, true, false, 0},
    };
    for (const Case& c : cases) {
        // Removes what the previous case stored; otherwise its values would still be found in a
        // case that leaves them out and expects the defaults.
        QFile::remove(dir_.filePath("registry.ini"));
        auto reg = registry();
        for (const auto& [name, value] : c.values) {
            reg.writeString(core::kRegistrySection, name, value);
        }
        shell::TFrmMain frame(host_);
        EXPECT_EQ(frame.panelText(3).toStdString(), c.panel3);
        EXPECT_EQ(frame.SpDEdit->isChecked(), c.tableInput);
        // This mode and the three other shell variables checked below live outside the frame and
        // so outlast it. The second case leaves 1 here and 2 in SaveAsNameSource, and the third
        // expects 0 for both, which shows that a new frame sets them again.
        EXPECT_EQ(shell::TableInputMode, c.tableInput ? 1 : 0);
        EXPECT_EQ(!frame.StBar1->isHidden(), c.statusBar);
        EXPECT_EQ(frame.MnAutoG->isChecked(), c.autoGuide);
        // With automatic guides on, the two items for showing a guide by hand are disabled, hence
        // the negation.
        EXPECT_EQ(frame.MIGide1->isEnabled(), !c.autoGuide);
        EXPECT_EQ(frame.MIGide2->isEnabled(), !c.autoGuide);
        EXPECT_EQ(shell::SaveAsNameSource, c.saveAsNameSource);
        EXPECT_EQ(shell::NewDocCount, 0);
        EXPECT_FALSE(shell::UndoAvailable);
        // Still 1 because the frame has been built but not shown.
        EXPECT_EQ(frame.FFirstShow, 1);
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Frame, EstimateFolderFromTheSettingsFile) {
    // Only this folder is created. The one called missing stays absent on purpose, to show that a
    // configured folder that does not exist gives an empty current folder.
    QDir(dir_.path()).mkdir("estimates");
    const std::string folder = path("estimates");
    struct Case {
        std::string ini;
        std::string expected;
    };
    // The result ends in exactly one slash whether or not the file has one: both x/estimates and
    // x/estimates/ become x/estimates/. An empty value, a folder that does not exist and an empty
    // file all give an empty string.
    const Case cases[] = {
        {"[Path]\r\nDatDir=" + folder + "\r\n", folder + "/"},
        {"[Path]\r\nDatDir=" + folder + "/\r\n", folder + "/"},
        {"[Path]\r\nDatDir=\r\n", ""},
        {"[Path]\r\nDatDir=" + path("missing") + "\r\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        QFile ini(dir_.filePath("ze80.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(c.ini.data(), static_cast<qint64>(c.ini.size()));
        // Closing writes out the buffered text before the frame reads the file. Truncating on open
        // keeps a longer earlier case from leaving its tail behind.
        ini.close();
        shell::TFrmMain frame(host_);
        EXPECT_EQ(frame.currentFolder(), c.expected) << c.ini;
    }
}

TEST_F(Frame, LayoutStoredAtCloseComesBackAtTheNextStart) {
    {
        // The inner scope destroys this frame before the registry is read and the second frame is
        // built, so whatever comes back has passed through the registry.
        shell::TFrmMain frame(host_);
        frame.show();
        // The bars get their real geometry once the window is shown, and the widths stored at
        // close are checked further down.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.SBHani->trigger();     // hide 範囲処理
        frame.MnShowCap->trigger();  // captions on
        frame.MnStatus->trigger();   // status bar off
        EXPECT_TRUE(frame.ToolBars[2]->isHidden());
        EXPECT_EQ(frame.ToolBars[0]->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // Closing is what stores the layout; the three changes above have to come before it.
        EXPECT_TRUE(frame.close());
    }
    const auto bytes = registry().readBinary(core::kRegistrySection, "BarInfo");
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), shell::kBarInfoSize);
    const std::string stored(bytes->begin(), bytes->end());
    EXPECT_EQ(stored[0], 1);  // captions
    // Reads the 16-bit number at index i, low byte first. Bytes 0x10 0x27 give 16 + 39 * 256 =
    // 10000. The step through unsigned char matters because a plain char may be signed, and a byte
    // above 127 would then spread its sign over the high bits.
    const auto word = [&](int i) {
        return static_cast<unsigned>(static_cast<unsigned char>(stored[2 * i])) |
               static_cast<unsigned>(static_cast<unsigned char>(stored[2 * i + 1])) << 8;
    };
    // The number holds one decimal digit per place, with place 0 in the units and place 4 in the
    // ten-thousands. So 10000 sets only the flag of place 4.
    EXPECT_EQ(word(1), 10000u);  // band 4 starts a row
    // Same digit scheme for visibility: in 11011 the hundreds digit is 0, so place 2 is hidden and
    // the other four are shown.
    EXPECT_EQ(word(2), 11011u);  // band 2 (範囲処理) hidden
    // Each of the five words from index 3 on packs bar number * 10000 + width. Bar 5 with width
    // 200 would be 50200: dividing by 10000 gives 5, the remainder 200. With bar numbers up to 5
    // the largest value is 59999, which still fits in 16 bits, and a width must stay below 10000.
    const int toolBars[] = {1, 2, 3, 5, 4};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(static_cast<int>(word(3 + i) / 10000), toolBars[i]) << i;
        EXPECT_GT(word(3 + i) % 10000, 13u) << i;
    }
    // The fallback is true, the opposite of what is expected, so a value that was never written
    // fails the check instead of slipping through.
    EXPECT_FALSE(registry().readBool(core::kRegistrySection, "StBar", true));
    EXPECT_FALSE(registry().readBool(core::kRegistrySection, "AutoG", true));

    // Built from the same registry without any further writes. Bars, menu ticks and status bar
    // must all show the state in which the first frame was closed.
    shell::TFrmMain again(host_);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(again.ToolBars[2]->isHidden());
    EXPECT_FALSE(again.SBHani->isChecked());
    EXPECT_TRUE(again.SBStnd->isChecked());
    EXPECT_TRUE(again.MnShowCap->isChecked());
    EXPECT_EQ(again.ToolBars[0]->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(again.StBar1->isHidden());
    const shell::BarLayout layout = again.barLayout();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(layout.bands[static_cast<std::size_t>(i)].toolBar, toolBars[i]) << i;
    }
}

TEST_F(Frame, StoredOrderRowsAndWidthsAreApplied) {
    shell::BarLayout stored;
    // The fields are bar number, width, starts a row, visible. The first two entries therefore
    // share a row, the third and fifth open new rows, and ToolBar4 is hidden with no width.
    stored.bands = {shell::Band{5, 200, false, true}, shell::Band{3, 10, false, true},
                    shell::Band{1, 400, true, true}, shell::Band{4, 0, false, false},
                    shell::Band{2, 180, true, true}};
    const std::string bytes = shell::encodeBarInfo(stored);
    auto reg = registry();
    // Has to be written before the frame is built, which is when the stored layout is taken up.
    reg.writeBinary(core::kRegistrySection, "BarInfo", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

    shell::TFrmMain frame(host_);
    // Wide enough for the stored widths, the largest of which is 400, so that lack of room does
    // not force bars into other rows.
    frame.resize(1200, 600);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Lets pending layout events run; the geometry read below would otherwise possibly date from
    // before the bars were placed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.MnShowCap->isChecked());
    EXPECT_FALSE(frame.SBTan->isChecked());
    EXPECT_TRUE(frame.SBToku->isChecked());
    // ToolBar5 and ToolBar3 share the first row, ToolBar1 and ToolBar2 begin rows of their own.
    const QRect five = frame.ToolBars[4]->geometry();
    const QRect three = frame.ToolBars[2]->geometry();
    const QRect one = frame.ToolBars[0]->geometry();
    const QRect two = frame.ToolBars[1]->geometry();
    EXPECT_EQ(five.y(), three.y());
    EXPECT_LT(five.x(), three.x());
    EXPECT_GT(one.y(), five.y());
    EXPECT_GT(two.y(), one.y());
    // The stored width includes the band margin, so the bar itself may be narrower by that much.
    // Only a lower bound is checked, as the layout may stretch a bar to fill its row.
    EXPECT_GE(one.width(), 400 - shell::kBandMargin);
    EXPECT_GE(five.width(), 200 - shell::kBandMargin);

    const shell::BarLayout read = frame.barLayout();
    for (std::size_t i = 0; i < shell::kBandCount; ++i) {
        EXPECT_EQ(read.bands[i].toolBar, stored.bands[i].toolBar) << i;
        EXPECT_EQ(read.bands[i].visible, stored.bands[i].visible) << i;
        // The row flag is compared for visible bars only; a hidden bar takes up no row.
        if (stored.bands[i].visible) {
            EXPECT_EQ(read.bands[i].breakBefore, stored.bands[i].breakBefore) << i;
        }
    }
}

// A document window whose close can be refused, as when the user cancels the save question.
class RefusingDocument : public QWidget {
public:
    // Starts true, so the window turns down closing until a test clears it.
    bool refuse = true;

protected:
    // A close event arrives already accepted, so doing nothing lets the window close; only
    // ignore() stops it.
    void closeEvent(QCloseEvent* event) override {
        if (refuse) {
            event->ignore();
        }
    }
};

TEST_F(Frame, CancelledDocumentCloseKeepsTheProgramRunningAndStoresNothing) {
    shell::TFrmMain frame(host_);
    frame.show();
    auto* document = new RefusingDocument;
    QMdiSubWindow* child = frame.MdiArea->addSubWindow(document);
    // The sub-window is deleted once it really closes, and the document inside goes with it. The
    // document pointer must therefore not be used after the second frame.close().
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->show();
    // One document that refuses stops the whole close: the frame stays visible, the child stays in
    // the area, and the layout is not written.
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.MdiArea->subWindowList().size(), 1);
    // The registry is new for this test, so the absence of the value shows that the refused close
    // wrote nothing.
    EXPECT_FALSE(registry().valueExists(core::kRegistrySection, "BarInfo"));

    document->refuse = false;
    EXPECT_TRUE(frame.close());
    EXPECT_TRUE(registry().valueExists(core::kRegistrySection, "BarInfo"));
}

TEST_F(Frame, CloseDeletesUndoSnapshotsAndOldRecoveryCopies) {
    QDir(dir_.path()).mkpath("work/BACKUP");
    const QString work = dir_.filePath("work/");
    const QString backup = dir_.filePath("work/BACKUP/");
    // Creates a small file and then sets its modification time. The flush comes first because
    // buffered data written later, at close, would set the time back to now.
    const auto make = [](const QString& file, const QDateTime& time) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    };
    const QDateTime now = QDateTime::currentDateTime();
    make(work + "temp001.dat", now);
    make(work + "temp002.dat", now);
    // Thirty days old and yet expected to survive: in the work folder the name decides, not the
    // age. The two temp files go although they are brand new.
    make(work + "M8drv.dat", now.addDays(-30));
    // The limit lies between ten and eleven calendar days. Run at 18:00, the file from ten days
    // ago is ten days and six hours old and must still stay, so the age is counted by date and not
    // in hours. Noon keeps both files well away from the change of day.
    make(backup + "~=old.mi6", QDateTime(QDate::currentDate().addDays(-11), QTime(12, 0)));
    make(backup + "~=new.mi6", QDateTime(QDate::currentDate().addDays(-10), QTime(12, 0)));

    // The callbacks refer to the local strings, which are declared before the frame and so outlive
    // it.
    host_.workFolder = [&] { return work.toStdString(); };
    host_.backupFolder = [&] { return backup.toStdString(); };
    shell::TFrmMain frame(host_);
    EXPECT_TRUE(frame.close());
    EXPECT_FALSE(QFile::exists(work + "temp001.dat"));
    EXPECT_FALSE(QFile::exists(work + "temp002.dat"));
    EXPECT_TRUE(QFile::exists(work + "M8drv.dat"));
    EXPECT_FALSE(QFile::exists(backup + "~=old.mi6"));
    EXPECT_TRUE(QFile::exists(backup + "~=new.mi6"));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Frame, ExitClosesTheMainWindow) {
    shell::TFrmMain frame(host_);
    frame.show();
    frame.Exit1->trigger();
    EXPECT_FALSE(frame.isVisible());
}

// A document window with two edits, as the cover sheet, and a kind of focused control chosen by the test.
class FakeDocument : public QWidget, public shell::DocumentWindow {
public:
    // The order of creation matters: Qt's tab chain follows it, so the control after first is
    // second.
    FakeDocument() {
        auto* layout = new QVBoxLayout(this);
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        layout->addWidget(first);
        layout->addWidget(second);
    }
    QWidget* documentWidget() override { return this; }
    // The test dictates the kind; the real focus widget is a line edit throughout, even when it is
    // reported as a grid.
    shell::FocusKind focusedControlKind() const override { return kind; }
    bool tableInput() const override { return false; }
    bool tableFormChecked() const override { return false; }
    bool detailInserting() const override { return false; }
    int errorColumn() const override { return errorCol; }
    void setLastKey(int key) override { lastKey = key; }

    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    shell::FocusKind kind = shell::FocusKind::DataEdit;
    int errorCol = shell::kNoErrorColumn;
    // The value -1 means that no key was reported. It differs from the 0 that a mouse press sets,
    // so a test can tell a cleared key from an untouched one.
    int lastKey = -1;
};

TEST_F(Frame, EnterMovesToTheNextControlOfTheCurrentDocument) {
    shell::TFrmMain frame(host_);
    auto* document = new FakeDocument;
    // The frame learns its document through this callback, so replacing it later in the test takes
    // the document away without closing the window.
    frame.CurrentDocument = [document] { return static_cast<shell::DocumentWindow*>(document); };
    frame.MdiArea->addSubWindow(document)->show();
    frame.show();
    frame.activateWindow();
    // hasFocus is true only inside the active window, so the focus checks below would fail without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.MdiArea->setActiveSubWindow(frame.MdiArea->subWindowList().front());

    document->first->setFocus();
    QTest::keyClick(document->first, Qt::Key_Return);
    EXPECT_TRUE(document->second->hasFocus());
    // Enter is passed on as Tab: the document is told the Tab key, not Return.
    EXPECT_EQ(document->lastKey, shell::kKeyTab);

    // A field in error: Enter stays Enter and the last key is left alone.
    document->errorCol = 2;
    // Back to the marker value, since the key press before left kKeyTab here and would hide
    // whether anything was reported this time.
    document->lastKey = -1;
    document->first->setFocus();
    QTest::keyClick(document->first, Qt::Key_Return);
    EXPECT_TRUE(document->first->hasFocus());
    EXPECT_EQ(document->lastKey, -1);

    // A press of the left button in the grid clears the last key.
    document->errorCol = shell::kNoErrorColumn;
    document->kind = shell::FocusKind::DataGrid;
    QTest::mouseClick(document->second, Qt::LeftButton);
    EXPECT_EQ(document->lastKey, 0);

    // Another window than the current document: nothing happens.
    frame.CurrentDocument = [] { return static_cast<shell::DocumentWindow*>(nullptr); };
    document->kind = shell::FocusKind::DataEdit;
    document->lastKey = -1;
    document->first->setFocus();
    QTest::keyClick(document->first, Qt::Key_Return);
    EXPECT_TRUE(document->first->hasFocus());
    EXPECT_EQ(document->lastKey, -1);
}

// Throws the given exception from its event handler, as a command handler would.
class Thrower : public QObject {
public:
    // Runs for whichever event reaches the object, so it is set just before one event is sent.
    std::function<void()> thrower;

protected:
    bool event(QEvent*) override {
        thrower();
        return true;
    }
};

TEST_F(Frame, ErrorBoxForExceptionsAndKeyViolationsNothingForAbort) {
    shell::TFrmMain frame(host_);
    struct Case {
        std::function<void()> thrower;
        // Empty when no box may appear, which is the case for ui::Abort.
        std::optional<std::string> text;
    };
    // An ordinary exception shows its own text after a line break. A key violation shows a fixed
    // sentence, and the table name it carries does not appear.
    const Case cases[] = {
        {[] { throw std::runtime_error("ファイルが見つかりません"); }, "\r\nファイルが見つかりません"},
        {[] { throw db::KeyViolation("M6TANI.DB"); }, "\r\nｺｰﾄﾞ番号が重複しています"},
        {[] { throw ui::Abort(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        boxes_.clear();
        Thrower target;
        target.thrower = c.thrower;
        QEvent event(QEvent::User);
        // Delivery goes through the application's notify, and the test has no catch of its own.
        // The exception must therefore be turned into a box before this call returns; one that got
        // through would fail the test.
        QCoreApplication::sendEvent(&target, &event);
        if (c.text) {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, *c.text);
            EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Error);
            EXPECT_TRUE(boxes_[0].beep);
        } else {
            EXPECT_TRUE(boxes_.empty());
        }
    }
    boxes_.clear();
    // Calls the hook directly with an exception that no event handler threw, to show that it gives
    // the same sentence by itself.
    frame.AppExceptionHook(&frame, std::make_exception_ptr(db::KeyViolation("M8TIS.DB")));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "\r\nｺｰﾄﾞ番号が重複しています");
}

class FakeMail : public mail::MailTransport {
public:
    bool present() const override { return isPresent; }
    // Records the arguments before deciding the outcome, so attempts that fail are counted too.
    // With refusesLater set it returns true first and queues the callback, which runs only when
    // the event loop next turns.
    bool compose(const std::vector<std::string>& arguments, os::Refused refused) override {
        composed.push_back(arguments);
        if (composeWorks && refusesLater) {
            QMetaObject::invokeMethod(qApp, refused, Qt::QueuedConnection);
        }
        return composeWorks;
    }
    // Keeps the address and reports the chosen result; the callback for a later refusal is not
    // used here.
    bool openUrl(std::string_view url, os::Refused) override {
        opened.emplace_back(url);
        return openWorks;
    }
    bool isPresent = true;
    bool composeWorks = true;
    bool refusesLater = false;  // started, then refused the message
    bool openWorks = true;
    std::vector<std::vector<std::string>> composed;
    std::vector<std::string> opened;
};

TEST_F(Frame, MailServices) {
    shell::TFrmMain frame(host_);
    auto owned = std::make_unique<FakeMail>();
    // Taken before ownership moves into the frame. The object itself stays where it is, so the
    // reference holds as long as the frame keeps this transport.
    FakeMail& mail = *owned;
    frame.setMailTransport(std::move(owned));

    // With 0 as third argument the lines travel as the body, joined by a single line feed, and the
    // file name is left out of the arguments.
    frame.SendMapiMail({"1行目", "2行目"}, "見積書", 0, "ignored.txt");
    ASSERT_EQ(mail.composed.size(), 1u);
    EXPECT_EQ(mail.composed[0],
              (std::vector<std::string>{"--utf8", "--subject", "見積書", "--body", "1行目\n2行目"}));

    // With 1 the file is attached and the body lines are not passed at all.
    frame.SendMapiMail({"body"}, "添付", 1, path("見積.xlsx"));
    ASSERT_EQ(mail.composed.size(), 2u);
    EXPECT_EQ(mail.composed[1],
              (std::vector<std::string>{"--utf8", "--subject", "添付", "--attach", path("見積.xlsx")}));
    EXPECT_TRUE(boxes_.empty());

    // A refused hand-off says so and names where the mail is kept: the attachment where it was
    // saved, a body in a file of its own in the estimate folder (never over an existing one).
    frame.setCurrentFolder(path(""));
    mail.composeWorks = false;
    frame.SendMapiMail({"body"}, "添付", 1, path("見積.xlsx"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "MAPIﾛｸﾞｵﾝ ｴﾗｰ\r\nﾒｰﾙｿﾌﾄに渡せませんでした。ﾌｧｲﾙは\r\n" + path("見積.xlsx") +
                                  "\r\nに保存されています。");
    boxes_.clear();
    frame.SendMapiMail({"x", "原価なし"}, "s", 0, "");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "MAPIﾛｸﾞｵﾝ ｴﾗｰ\r\nﾒｰﾙｿﾌﾄに渡せませんでした。本文を\r\n" + path("ﾒｰﾙ本文.txt") +
                                  "\r\nに保存しました。");
    QFile body(QString::fromStdString(path("ﾒｰﾙ本文.txt")));
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    // The saved copy differs from what the mail program gets: every line, the last one too, ends
    // in CR LF, and the text is CP932 instead of UTF-8. The four Japanese characters take two
    // bytes each, eight in all.
    EXPECT_EQ(body.readAll(), QByteArray("x\r\n\x8c\xb4\x89\xbf\x82\xc8\x82\xb5\r\n"));  // CP932

    // A mail program that refuses the message after the hand-off returned is told all the same.
    boxes_.clear();
    mail.composeWorks = true;
    mail.refusesLater = true;
    frame.SendMapiMail({"body"}, "添付", 1, path("見積.xlsx"));
    // The hand-off has returned as a success, and the refusal is still waiting in the event queue.
    // It reaches the user only when the events are processed on the next line.
    EXPECT_TRUE(boxes_.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "MAPIﾛｸﾞｵﾝ ｴﾗｰ\r\nﾒｰﾙｿﾌﾄに渡せませんでした。ﾌｧｲﾙは\r\n" + path("見積.xlsx") +
                                  "\r\nに保存されています。");
    mail.refusesLater = false;

    boxes_.clear();
    mail.isPresent = false;
    frame.SendMapiMail({"x"}, "s", 0, "");
    // Two successful calls, two refused ones and one refused later make five; the call just made
    // never reached compose.
    EXPECT_EQ(mail.composed.size(), 5u);  // nothing handed over without a mail program
    ASSERT_EQ(boxes_.size(), 1u);
    // The first body file still exists, so this one gets the suffix (2), and the failed mailto
    // further down gets (3).
    EXPECT_EQ(boxes_[0].text, "MAPIﾛｸﾞｵﾝ ｴﾗｰ\r\nﾒｰﾙｿﾌﾄに渡せませんでした。本文を\r\n" +
                                  path("ﾒｰﾙ本文(2).txt") + "\r\nに保存しました。");
    EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Error);

    boxes_.clear();
    EXPECT_EQ(frame.SendMailto({"a", "b", "c"}, "A&B"), 0);
    ASSERT_EQ(mail.opened.size(), 1u);
    // Reserved characters are percent-encoded: the ampersand in the subject becomes %26, as it
    // would otherwise end the field. Lines are joined by %0D%0A with none after the last.
    EXPECT_EQ(mail.opened[0], "mailto:?subject=A%26B&body=a%0D%0Ab%0D%0Ac");
    EXPECT_TRUE(boxes_.empty());
    mail.openWorks = false;
    // The result is 0 here as well; the failure shows only in the box.
    EXPECT_EQ(frame.SendMailto({"a"}, "s"), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "メール送信に失敗しました。\r\nﾒｰﾙｿﾌﾄに渡せませんでした。本文を\r\n" +
                                  path("ﾒｰﾙ本文(3).txt") + "\r\nに保存しました。");
}

TEST_F(Frame, EstimateFilesHaveATypeInTheOpenDialog) {
    // The lookup accepts the extension with or without its dot and in either case. An unknown one
    // gives an empty string.
    EXPECT_EQ(shell::EstimateFileType(".mi6"), "見積ｿﾞﾙﾃ 6 見積書");
    EXPECT_EQ(shell::EstimateFileType("MI5"), "見積ｿﾞﾙﾃ 5 見積書");
    EXPECT_EQ(shell::EstimateFileType("zlt"), "見積ｿﾞﾙﾃ 1-3 見積書");
    EXPECT_EQ(shell::EstimateFileType(".txt"), "");
    QFile f(QString::fromStdString(path("A-001.mi6")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The file is empty, so the type can only come from its name.
    EXPECT_EQ(shell::EstimateFileTypes().type(QFileInfo(f.fileName())).toStdString(), "見積ｿﾞﾙﾃ 6 見積書");
}

// The shared save dialog knows the types of the estimate and report layout files (the desktop
// calls them unknown).
TEST_F(Frame, TheSaveDialogShowsTheTypesOfEstimateAndLayoutFiles) {
    EXPECT_EQ(shell::EstimateFileType("rp5"), "見積ｿﾞﾙﾃ 6 ﾚﾎﾟｰﾄﾌｧｲﾙ");
    shell::TFrmMain frame(host_);
    for (const char* name : {"A-001.mi6", "見積.rp5"}) {
        QFile f(QString::fromStdString(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::map<std::string, std::string> types;
    int polls = 0;
    // chooseSaveAsName blocks in the dialog's event loop, and this timer fires inside that loop.
    // It has to be started before the call.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        auto* files = dialog->findChild<QFileSystemModel*>();
        for (const char* name : {"A-001.mi6", "見積.rp5"}) {
            if (files != nullptr) {
                // Column 2 of QFileSystemModel is the file type, the text the user sees in the
                // detail view.
                types[name] =
                    files->index(QString::fromStdString(path(name)), 2).data().toString().toStdString();
            }
        }
        // Stops once no type is empty, or after about 100 polls of 20 ms, some two seconds. If the
        // model was not found the map is empty, none_of is true and the dialog closes at once; the
        // checks below then fail instead of the test hanging.
        if (++polls > 100 ||
            std::none_of(types.begin(), types.end(), [](const auto& t) { return t.second.empty(); })) {
            watcher.stop();
            dialog->reject();
        }
    });
    watcher.start();
    estimate::SaveAsRequest request;
    request.filter = "全てのﾌｧｲﾙ (*.*)|*.*";
    request.initialFolder = QFileInfo(QString::fromStdString(path("A-001.mi6"))).absolutePath().toStdString();
    request.fileName = "x.txt";
    request.exportFile = true;
    // The watcher rejects the dialog, so the choice must count as cancelled.
    EXPECT_FALSE(frame.chooseSaveAsName(request));
    EXPECT_EQ(types["A-001.mi6"], "見積ｿﾞﾙﾃ 6 見積書");
    EXPECT_EQ(types["見積.rp5"], "見積ｿﾞﾙﾃ 6 ﾚﾎﾟｰﾄﾌｧｲﾙ");
}

// The open dialog shows the type of the estimate files of the estimate folder, which it listed
// before it was first opened.
TEST_F(Frame, TheOpenDialogShowsTheTypesOfTheEstimateFolder) {
    shell::TFrmMain frame(host_);
    QFile f(QString::fromStdString(path("A-001.mi6")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString folder = QFileInfo(f.fileName()).absolutePath();
    // The model is found as a child of the dialog, which works only with Qt's own dialog and not
    // with a native one.
    auto* files = frame.OpenDialog1->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    frame.OpenDialog1->setDirectory(folder);
    // QFileSystemModel fills itself in the background. Waiting here makes sure the folder was
    // listed before the dialog is opened for the first time, which is the situation under test.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !files->index(f.fileName(), 2).data().toString().isEmpty(); }, 5000));
    frame.setCurrentFolder(folder.toStdString() + "/");

    std::string type;
    QTimer watcher;
    watcher.setInterval(20);
    int polls = 0;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        // Keeps the latest text seen, so a failure reports the wrong type that was shown. The poll
        // limit closes the dialog even if the right one never appears.
        type = files->index(f.fileName(), 2).data().toString().toStdString();
        if (type == "見積ｿﾞﾙﾃ 6 見積書" || ++polls > 100) {
            watcher.stop();
            dialog->reject();
        }
    });
    watcher.start();
    frame.Open1Click(nullptr);
    EXPECT_EQ(type, "見積ｿﾞﾙﾃ 6 見積書");
}

TEST_F(Frame, FileNameCheck) {
    shell::TFrmMain frame(host_);
    // Japanese letters are accepted; the comma in the second name is what makes it invalid.
    EXPECT_TRUE(frame.IsValidFileName("ソフト見積"));
    EXPECT_FALSE(frame.IsValidFileName("見積,1"));
}

TEST_F(Frame, PrinterSetupKeepsRangeAndCopiesAndChangesNothingWhenCancelled) {
    shell::TFrmMain frame(host_);
    // The values are first page, last page and copies.
    frame.PrtDlg1 = shell::PrintSettings{2, 5, 3};
    const std::string printerBefore = print::printerName(print::currentPrinter());

    struct Seen {
        int from = -1, to = -1, copies = -1;
        QPoint position;
    } seen;
    const auto answer = [&seen](bool accept) {
        // The timer fires inside the dialog's own loop, so answer() must be called before
        // PrinterSetup. accept is captured by value because the parameter is gone by then, while
        // seen lives in the test body.
        QTimer::singleShot(50, [&seen, accept] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            // An ASSERT leaves only this lambda, not the test; the checks after the call then fail
            // on the -1 values in seen.
            ASSERT_NE(dialog, nullptr);
            seen.from = dialog->printer()->fromPage();
            seen.to = dialog->printer()->toPage();
            seen.copies = dialog->printer()->copyCount();
            seen.position = dialog->pos();
            accept ? dialog->accept() : dialog->reject();
        });
    };

    answer(false);
    EXPECT_FALSE(frame.PrinterSetup());
    EXPECT_EQ(seen.from, 2);
    EXPECT_EQ(seen.to, 5);
    EXPECT_EQ(seen.copies, 3);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Placed relative to the middle of the screen: on a screen of 800 by 800 the dialog's corner
    // would be at (141, 132).
    EXPECT_EQ(seen.position, QPoint(screen.width() / 2 - 259, screen.height() / 2 - 268));
    EXPECT_EQ(frame.PrtDlg1.FromPage, 2);
    EXPECT_EQ(frame.PrtDlg1.Copies, 3);

    answer(true);
    EXPECT_TRUE(frame.PrinterSetup());
    EXPECT_EQ(frame.PrtDlg1.FromPage, 2);
    EXPECT_EQ(frame.PrtDlg1.ToPage, 5);
    EXPECT_EQ(frame.PrtDlg1.Copies, 3);
    // After accepting, the current printer must be one that the system lists.
    const auto names = print::SystemPrinters().printerNames();
    EXPECT_NE(std::find(names.begin(), names.end(), print::printerName(print::currentPrinter())),
              names.end());
    (void)printerBefore;
}

TEST_F(Frame, PrinterSetupFromTheEstimateWindowStartsFromEveryPage) {
    shell::TFrmMain frame(host_);
    frame.PrtDlg1 = shell::PrintSettings{2, 5, 3};
    int from = -1, to = -1, copies = -1;
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        from = dialog->printer()->fromPage();
        to = dialog->printer()->toPage();
        copies = dialog->printer()->copyCount();
        dialog->reject();
    });
    EXPECT_FALSE(frame.PrinterSetupFromStart());
    // A range of 0 to 0 is Qt's way of saying all pages. The number of copies is kept.
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 0);
    EXPECT_EQ(copies, 3);
    // The range stays reset even though the dialog was cancelled, unlike PrinterSetup, which
    // leaves it as it was.
    EXPECT_EQ(frame.PrtDlg1.FromPage, 0);
    EXPECT_EQ(frame.PrtDlg1.ToPage, 0);
}

// A catalogue without any printer, used to reach the failure branch of the check whatever the
// machine has installed.
class NoPrinters : public print::PrinterCatalog {
public:
    std::vector<std::string> printerNames() const override { return {}; }
    std::string defaultPrinterName() const override { return {}; }
    std::vector<print::PaperSize> paperSizes(std::string_view) const override { return {}; }
    int resolution(std::string_view) const override { return 0; }
};

TEST_F(Frame, PrinterCheck) {
    EXPECT_EQ(shell::TFrmSpr::CheckPrinter(), 0);  // the PDF-file printer is always there
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(shell::TFrmSpr::CheckPrinter(NoPrinters()), shell::kNoPrinter);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "プリンタが見つかりません。プリンタドライバをインストールしてください。");
    EXPECT_EQ(boxes_[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(boxes_[0].buttons, ui::Buttons::Ok);
    EXPECT_TRUE(boxes_[0].beep);
}

TEST_F(Frame, SplashWindowAndAboutBox) {
    shell::TFrmSpr splash;
    EXPECT_EQ(splash.size(), QSize(568, 266));
    EXPECT_EQ(splash.LblVersion->text().toStdString(), "Version 6.0.0");
    // The shape covers the whole window, so a click anywhere lands on it.
    EXPECT_EQ(splash.Shape1->geometry(), splash.rect());
    // Using the splash as context drops the timer if the window is destroyed first. The click
    // closes the dialog as accepted, which lets exec return.
    QTimer::singleShot(50, &splash, [&splash] { QTest::mouseClick(splash.Shape1, Qt::LeftButton); });
    EXPECT_EQ(splash.exec(), QDialog::Accepted);
}

// ﾍﾙﾌﾟ › ﾊﾞｰｼﾞｮﾝ情報 opens the About box as a window that takes the keys (a window manager
// may pass over a splash window), and Esc typed into it closes it.
TEST_F(Frame, EscClosesTheAboutBox) {
    shell::TFrmMain frame(host_);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    std::string shown;
    bool splashWindow = true;
    bool keysInTheBox = false;
    // Starts at -1 because Rejected is 0; a dialog that never reported its end would otherwise
    // look as if Esc had closed it.
    int result = -1;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Waits until the box is both visible and the active window, as keys go nowhere useful
        // before that. Once shown is filled, later ticks return here, so Esc is typed only once.
        if (about == nullptr || !about->isVisible() || QApplication::activeWindow() != about ||
            !shown.empty()) {
            return;
        }
        shown = about->objectName().toStdString();
        // The window type is a value within the flag bits, not a single flag, so the mask comes
        // first and the whole value is compared.
        splashWindow = (about->windowFlags() & Qt::WindowType_Mask) == Qt::SplashScreen;
        QObject::connect(about, &QDialog::finished, [&result](int r) { result = r; });
        QWidget* typedInto = QApplication::focusWidget();
        keysInTheBox = typedInto != nullptr && typedInto->window() == about;
        // Types into the control that has the focus if it belongs to the box, as a real key press
        // would, and into the box itself otherwise.
        QTest::keyClick(keysInTheBox ? typedInto : about, Qt::Key_Escape);
        if (about->isVisible()) {
            // If Esc did not work, this gives Accepted, so the check for Rejected below fails
            // instead of the test hanging.
            about->accept();  // the test ends either way
        }
    });
    closer.start();
    frame.About1->trigger();
    closer.stop();
    EXPECT_EQ(shown, "FrmSpr");
    EXPECT_FALSE(splashWindow) << "a window manager may give a splash window no keys";
    EXPECT_TRUE(keysInTheBox);
    EXPECT_EQ(result, QDialog::Rejected) << "closed by Esc";
}

// The help items name what is missing rather than doing nothing; the help topics are offered only
// with a help file in the program folder.
TEST_F(Frame, HelpItemsSayWhatIsMissing) {
    {
        shell::TFrmMain frame(host_);
        EXPECT_FALSE(frame.SearchforHelpOn1->isEnabled());
        frame.N16->trigger();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "\r\nｻﾎﾟｰﾄ ﾎｰﾑﾍﾟｰｼﾞはまだありません。");
    }
    QFile help(QString::fromStdString(path("zolt_v6help.CHM")));
    // An empty file is enough to enable the item. It must be there before the second frame is
    // built, since the state is read straight after construction.
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    shell::TFrmMain frame(host_);
    EXPECT_TRUE(frame.SearchforHelpOn1->isEnabled());

    // A desktop with no program for the file: the box says so and where the file lies, rather
    // than that it cannot be opened, which reads as a missing or broken file.
    QTemporaryDir tools;
    QFile opener(tools.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\necho 'xdg-open: no method available' >&2\nexit 3\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", tools.path().toUtf8());
    boxes_.clear();
    frame.SearchforHelpOn1->trigger();
    // Restored right after the trigger, so the rest of the run finds its programs again.
    qputenv("PATH", oldPath);
    // The refusal comes once the opener has ended; the menu command has returned long before.
    EXPECT_TRUE(boxes_.empty());
    // The opener is a separate process, so its failure arrives through the event loop; ten seconds
    // leave room for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes_.empty(); }, 10000));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "\r\nzolt_v6help.CHM を表示するﾌﾟﾛｸﾞﾗﾑが設定されていません。\r\n"
              "ﾌｧｲﾙは次のﾌｫﾙﾀﾞにあります。\r\n" +
                  dir_.path().toStdString());
}

// The shared save dialog: its show clears the cancelled flag; a change of file type renames only
// while it offers older estimate formats.
TEST_F(Frame, SaveDialogShowAndTypeChange) {
    shell::TFrmMain frame(host_);
    // Set to 1 first, so that the 0 below can only come from showing the dialog.
    frame.setSaveDialogTag(1);
    frame.SaveDlg1->show();
    EXPECT_EQ(frame.saveDialogTag(), 0);
    EXPECT_EQ(frame.FSaveDlgWnd, &frame);
    auto* box = frame.SaveDlg1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);

    frame.SaveDlg1->setNameFilters({"見積ゾルテV5 (*.mi5)", "見積ゾルテV4 (*.mi4)", "見積ゾルテV3 (*.mi3)"});
    box->setText("工事.mi6");
    // The filter number counts from one: 2 picks the second filter, *.mi4, and the name's
    // extension changes from mi6 to mi4.
    frame.SaveDlg1TypeChange(2);
    EXPECT_EQ(box->text().toStdString(), "工事.mi4");

    frame.SaveDlg1->setNameFilters({"ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)", "CSV (ｶﾝﾏ区切り) (*.csv)"});
    box->setText("x");
    // Same filter number, but the list now offers text formats, so the name must stay as typed and
    // gain no extension.
    frame.SaveDlg1TypeChange(2);
    EXPECT_EQ(box->text().toStdString(), "x");
    frame.SaveDlg1->hide();
}

// The open dialog starts with an empty name box, so a typed path is the path opened, not one
// appended to the last file's name.
TEST_F(Frame, OpenDialogStartsWithAnEmptyNameBox) {
    shell::TFrmMain frame(host_);
    frame.setOpenFileName(path("A-001.mi3"));
    auto* box = frame.OpenDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    // Only the file name goes into the box, not its folder.
    EXPECT_EQ(box->text().toStdString(), "A-001.mi3");
    // A text the box cannot hold by chance: if the timer never ran, the comparison with an empty
    // string would fail.
    QString shown = "(not shown)";
    // Fires as soon as the dialog's own loop turns, reads the box and closes the dialog, which
    // lets Open1Click return.
    QTimer::singleShot(0, &frame, [&] {
        shown = box->text();
        frame.OpenDialog1->reject();
    });
    frame.Open1Click(nullptr);
    EXPECT_EQ(shown.toStdString(), "");
}

TEST_F(Frame, ArrangeIconsLinesUpTheMinimisedWindowsAtTheBottom) {
    shell::TFrmMain frame(host_);
    frame.resize(800, 600);
    frame.show();
    std::vector<QMdiSubWindow*> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(frame.MdiArea->addSubWindow(new QWidget));
        children.back()->show();
    }
    children[0]->showMinimized();
    children[2]->showMinimized();
    // Moved away from the bottom edge and in reversed order, the third window left of the first,
    // so that the arranging has something to undo.
    children[0]->move(300, 10);
    children[2]->move(5, 40);
    const QPoint normal = children[1]->pos();
    frame.ArrangeAll1->trigger();
    // QRect::bottom() is the last row inside, one less than top plus height: a viewport 500 high
    // gives 499. Adding 1 on both sides compares the true edges.
    const int bottom = frame.MdiArea->viewport()->rect().bottom() + 1;
    EXPECT_EQ(children[0]->geometry().bottom() + 1, bottom);
    EXPECT_EQ(children[2]->geometry().bottom() + 1, bottom);
    // The first window created goes to the left edge and the third starts where it ends, although
    // the third lay further left before. The window that is not minimised keeps its place.
    EXPECT_EQ(children[0]->x(), 0);
    EXPECT_EQ(children[2]->x(), children[0]->width());
    EXPECT_EQ(children[1]->pos(), normal);
}

}  // namespace

int main(int argc, char** argv) {
    // Runs without a display unless the caller has chosen a platform. It must come before the
    // application object, which loads the platform plugin when it is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Lives until the tests have finished, because widgets may exist only while an application
    // object does.
    testsupport::FocusWatching<ui::Application> app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
