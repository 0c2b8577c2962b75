/*
 * Drives real design windows and the built program by keys, menus, wheel, mouse and signals, then
 * checks the state, widgets, registry values and folders that result. Tests create an
 * EditorEnvironment before any window or child process, since folders and settings are found
 * through the environment variables it sets; being declared first, it also outlives them. Objects
 * are put straight into the window's Layout and only get their on-screen hosts through
 * ShowLayoutObjects. The last tests start the program itself and follow it through its work folder
 * in the runtime folder.
 */
#include "layouteditor/tform1.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layouteditor/designsurface.h"
#include "layouteditor/layoutfiles.h"
#include "platform/settings/registry.h"
#include "platform/ui/messagebox.h"
#include "printables/tzelabelex.h"
#include "printables/tzeshapeex.h"
#include "tests/layouteditor/tform1_test.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"

namespace le = layouteditor;
namespace fs = std::filesystem;

namespace {

// Returns void because ASSERT_TRUE needs it. A failure here ends only this helper, and the calling
// test goes on.
void showActive(QWidget& form) {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

// Asks isHidden() and not isVisible(), so the answer is right even before the window itself is
// shown. An object without a host counts as not shown.
bool shown(const le::TForm1& form, const std::string& name) {
    const printables::DesignObjectHost* host = form.HostOf(name);
    return host != nullptr && !host->isHidden();
}

TEST(TForm1, UntitledCaptionAndExit) {
    EditorEnvironment env;
    le::TForm1 form;
    EXPECT_EQ(form.windowTitle().toStdString(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : 無題");
    EXPECT_EQ(std::string(le::kApplicationTitle), "ﾚﾎﾟｰﾄ ｴﾃﾞｨﾀ 6");
    EXPECT_EQ(form.File1->title().toStdString(), "ﾌｧｲﾙ");
    EXPECT_EQ(form.Exit1->text().toStdString(), "終了");
    // A fresh editor: layout 1 of an estimate, nothing modified or selected.
    EXPECT_EQ(form.State.CurrentLayout, 1);
    EXPECT_EQ(form.Layout.ReportKind, 1);
    EXPECT_FALSE(form.State.LayoutModified);
    EXPECT_TRUE(form.State.Selection.empty());

    showActive(form);
    form.Exit1->trigger();
    EXPECT_FALSE(form.isVisible());
}

TEST(TForm1, FormCreateSetsUpTheEditor) {
    EditorEnvironment env;
    env.Key().writeString(le::kEditorSection, "DataDir", "/last/saved/");
    le::TForm1 form;

    EXPECT_EQ(form.StatusText(1).toStdString(), "見積書 設計 ： 1ﾍﾟｰｼﾞ");
    // The value stored above is replaced by an empty string. The entry still exists, so the read
    // gives "" and not nullopt.
    EXPECT_EQ(env.Key().readString(le::kEditorSection, "DataDir"), std::optional<std::string>(""));
    // With neither a settings file nor the old key the program folder is used, without the
    // trailing slash that ZOLT6_HOME carries.
    EXPECT_EQ(form.ReportFolder, env.Home().string());
    EXPECT_FALSE(form.State.LayoutModified);
    EXPECT_EQ(form.State.SnapSize, 2);

    // The page data of the page design's defaults, header only, in the editor's own folder.
    const fs::path pageData = form.PageDataPath();
    // On a path with a trailing separator the first parent_path() only drops the separator; the
    // second one then goes up a folder.
    EXPECT_EQ(pageData.parent_path(), fs::path(form.Work.Folder()).parent_path());
    EXPECT_EQ(fs::path(form.Work.Folder()).parent_path().parent_path(), env.Runtime());
    ASSERT_TRUE(fs::is_regular_file(pageData));
    le::LayoutDocument back;
    le::EditorState backState;
    // Values unlike the defaults go in first, so the checks after the read prove that the file
    // supplied them.
    back.Page.cPgSize = 3;
    back.Page.eYohaku1 = "25";
    back.Page.LayoutTable[0][le::kHeaderColumn] = "99";
    le::ReadCompactLayoutFile({back, backState}, pageData.string(), true);
    EXPECT_EQ(back.Page.cPgSize, 1);
    EXPECT_EQ(back.Page.eYohaku1, "10");
    EXPECT_EQ(back.Page.LayoutTable[0][le::kHeaderColumn], "40");

    // The font boxes show the default font; the status bar has its four panels.
    EXPECT_EQ(form.Combo1->currentText().toStdString(), "ＭＳ Ｐゴシック");
    EXPECT_NE(form.Combo1->findText(QStringLiteral("ＭＳ 明朝")), -1);
    EXPECT_EQ(form.Combo2->currentText(), QStringLiteral("9"));
    EXPECT_EQ(form.Combo2->count(), 16);
    EXPECT_EQ(form.Combo2->itemText(15), QStringLiteral("72"));
    std::vector<int> widths;
    for (QLabel* panel : form.StBarPanels) {
        widths.push_back(panel->width());
    }
    EXPECT_EQ(widths, (std::vector<int>{250, 220, 180, 90}));

    // A4 at 210 x 294 mm with 10 mm margins; layout 1's bands stacked from the top margin; the
    // markers at their bands and the row line one row down the detail band of five rows.
    EXPECT_EQ(form.QR1->size(), QSize(794, 1111));
    // Each band starts where the one above ends: 38 + 151 = 189, + 38 = 227, + 189 = 416, + 38 =
    // 454. The 189 of the detail band is five rows of 10 mm, 50 mm in all. QRBand4 lies between
    // QRBand1 and QRBand2.
    EXPECT_EQ(form.QRBand1->geometry(), QRect(38, 38, 718, 151));
    EXPECT_EQ(form.QRBand4->geometry(), QRect(38, 189, 718, 38));
    EXPECT_EQ(form.QRBand2->geometry(), QRect(38, 227, 718, 189));
    EXPECT_EQ(form.QRBand3->geometry(), QRect(38, 416, 718, 38));
    EXPECT_EQ(form.SMark->y(), 189);
    EXPECT_EQ(form.DMark->y(), 227);
    EXPECT_EQ(form.FMark->y(), 416);
    EXPECT_EQ(form.EMark->y(), 454);
    EXPECT_EQ(form.markL1->geometry(), QRect(0, 38, 718, 1));
    EXPECT_FALSE(form.markL1->isHidden());
    EXPECT_EQ(form.Panel3->width(), le::kRulerWidth);

    // Layouts 3-7 unused; the commands of later work disabled, the take-off tool never shown.
    EXPECT_EQ(form.MnPg[2]->text().toStdString(), "3. 未使用(&3)");
    // The index is one less than the layout number, so 2 to 6 are layouts 3 to 7.
    for (std::size_t n = 2; n < 7; ++n) {
        EXPECT_FALSE(form.MnPg[n]->isEnabled()) << n;
    }
    EXPECT_TRUE(form.MnPg[0]->isChecked());
    EXPECT_EQ(form.MnPg[0]->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(form.MnPg[1]->shortcut(), QKeySequence(Qt::Key_F10));
    for (QAction* a : {form.Undo1, form.Paste1, form.MnBrng}) {
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    }
    for (QAction* a : {form.Exit1, form.MnPg[0], form.MnPg[1], form.MnInfo, form.PrintSetup1, form.New1,
                       form.Open1, form.Save1, form.SaveAs1, form.Print1, form.MnFont}) {
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
    EXPECT_TRUE(form.SpBtn7->isChecked());
    EXPECT_TRUE(form.SpObj7->isHidden());
}

TEST(TForm1, StoredGridOutsideItsRangeReadsAsTwo) {
    // Pairs of stored value and resulting grid; nullopt stores nothing. 10 is kept while 0 and 11
    // fall back to 2, so the upper limit belongs to the range.
    const std::vector<std::pair<std::optional<int>, int>> cases = {
        {5, 5}, {std::nullopt, 2}, {0, 2}, {11, 2}, {10, 10}};
    for (const auto& [stored, snap] : cases) {
        // A new environment for each case keeps the value stored by the previous one from being
        // read again.
        EditorEnvironment env;
        if (stored) {
            env.Key().writeInteger(le::kEditorSection, "Grid", *stored);
        }
        le::TForm1 form;
        EXPECT_EQ(form.State.SnapSize, snap) << stored.value_or(-1);
    }
}

TEST(TForm1, ReportFolderFromTheSettingsFileTheOldKeyOrTheProgramFolder) {
    struct Case {
        const char* what;
        const char* ini;  // null: no ze80.ini
        const char* oldKey;
        std::string expected;  // empty: the program folder
    };
    // The mere presence of the settings file shuts out the old key: without a RepDir the program
    // folder is used, even though "/reports/old" is stored. Folders are taken as written, with or
    // without a trailing slash.
    const std::vector<Case> cases = {
        {"settings file", "[PATH]\r\nRepDir=/reports/ini/\r\n", "/reports/old", "/reports/ini/"},
        {"section spelt Path", "[Path]\r\nRepDir=/reports/path\r\n", nullptr, "/reports/path"},
        {"settings file without RepDir", "[PATH]\r\nDatDir=/data/\r\n", "/reports/old", ""},
        {"old key", nullptr, "/reports/old", "/reports/old"},
        {"neither", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        EditorEnvironment env;
        if (c.ini != nullptr) {
            env.WriteIni(c.ini);
        }
        if (c.oldKey != nullptr) {
            env.Key().writeString(le::kOldSection, "RepDir", c.oldKey);
        }
        le::TForm1 form;
        EXPECT_EQ(form.ReportFolder, c.expected.empty() ? env.Home().string() : c.expected) << c.what;
    }
}

TEST(TForm1, EveryEditorHasItsOwnWorkFolder) {
    EditorEnvironment env;
    // Held by pointer so that this window can be closed while the second lives on. Both run in one
    // process, so a folder name made of the process id alone would clash.
    auto first = std::make_unique<le::TForm1>();
    le::TForm1 second;
    // A copy of the path, as it is still needed after the window is gone.
    const fs::path firstFolder = first->Work.Folder();
    ASSERT_NE(firstFolder, fs::path(second.Work.Folder()));
    EXPECT_TRUE(fs::is_regular_file(first->PageDataPath()));
    EXPECT_TRUE(fs::is_regular_file(second.PageDataPath()));
    EXPECT_NE(first->Work.Path(le::kClipboardFile), second.Work.Path(le::kClipboardFile));
    EXPECT_NE(first->Work.Path(le::kUndoFile), second.Work.Path(le::kUndoFile));
    // Closing one editor removes its folder and leaves the other's alone.
    first.reset();
    EXPECT_FALSE(fs::exists(firstFolder));
    EXPECT_TRUE(fs::is_regular_file(second.PageDataPath()));
}

// Objects of three layouts on the bands of a form.
void addObjects(le::TForm1& form) {
    // The first digit of a name is the layout the object belongs to: LPrt11, SPrt12 and KPrt12 are
    // on layout 1, LPrt21 on layout 2, SPrt32 on layout 3.
    form.Layout.Add<printables::TZELabelEx>("LPrt11", le::kHeaderBand).SetBounds(10, 10, 80, 20);
    form.Layout.Add<printables::TZELabelEx>("LPrt21", le::kHeaderBand).SetBounds(10, 40, 80, 20);
    form.Layout.Add<printables::TZEShapeEx>("SPrt12", le::kFooterBand).SetBounds(10, 5, 80, 20);
    form.Layout.Add<printables::TZEShapeEx>("SPrt32", le::kHeaderBand).SetBounds(100, 5, 80, 20);
    form.Layout.Add<printables::TZELabelEx>("KPrt12", le::kFooterBand).SetBounds(200, 5, 80, 20);
    // Adding to the Layout alone shows nothing; this call brings the hosts on the bands in line
    // with it.
    form.ShowLayoutObjects();
}

TEST(TForm1, TheViewMenuSwitchesLayouts) {
    EditorEnvironment env;
    le::TForm1 form;
    addObjects(form);
    EXPECT_TRUE(shown(form, "LPrt11"));
    EXPECT_TRUE(shown(form, "SPrt12"));
    EXPECT_FALSE(shown(form, "LPrt21"));
    EXPECT_FALSE(shown(form, "SPrt32"));
    EXPECT_EQ(form.HostOf("LPrt11")->parentWidget(), form.QRBand1);
    EXPECT_EQ(form.HostOf("SPrt12")->parentWidget(), form.QRBand3);

    // The F9 and F10 shortcuts only act in the active window.
    showActive(form);
    // Selected beforehand so that the switch has something to clear.
    form.State.Selection = {"LPrt11"};
    QTest::keyClick(&form, Qt::Key_F10);
    EXPECT_EQ(form.State.CurrentLayout, 2);
    EXPECT_TRUE(form.State.Selection.empty());
    EXPECT_TRUE(form.MnPg[1]->isChecked());
    EXPECT_FALSE(shown(form, "LPrt11"));
    EXPECT_FALSE(shown(form, "SPrt12"));
    EXPECT_TRUE(shown(form, "LPrt21"));
    EXPECT_FALSE(shown(form, "SPrt32"));
    EXPECT_EQ(form.StatusText(1).toStdString(), "見積書 設計 ： 2. 明細（２ページ目）");
    // Layout 2's page header is 20 mm.
    EXPECT_EQ(form.QRBand1->height(), 76);
    // 20 mm is 75.6 pixels, rounded to 76, and the band starts at the top margin of 38.
    EXPECT_EQ(form.SMark->y(), 38 + 76);

    // Set directly on the layout; the status text is checked after the next switch, which writes
    // it anew.
    form.Layout.ReportKind = 2;
    QTest::keyClick(&form, Qt::Key_F9);
    EXPECT_EQ(form.State.CurrentLayout, 1);
    EXPECT_TRUE(shown(form, "LPrt11"));
    EXPECT_FALSE(shown(form, "LPrt21"));
    EXPECT_EQ(form.StatusText(1).toStdString(), "材料集計表 設計 ： 1ﾍﾟｰｼﾞ");
    EXPECT_EQ(form.QRBand1->height(), 151);
}

TEST(TForm1, BandsStackTheirObjectsInBandOrder) {
    EditorEnvironment env;
    le::TForm1 form;
    addObjects(form);
    // The header band starts as LPrt11, LPrt21, SPrt32. Bringing LPrt11 to the front moves it to
    // the end, and sending SPrt32 to the back moves it to the start. Objects of layouts not on
    // view keep their place in this order.
    form.Layout.BringToFront("LPrt11");
    form.Layout.SendToBack("SPrt32");
    form.ShowLayoutObjects();
    EXPECT_EQ(form.QRBand1->HostOrder(), form.Layout.BandOrder(le::kHeaderBand));
    EXPECT_EQ(form.QRBand1->HostOrder(), (std::vector<std::string>{"SPrt32", "LPrt21", "LPrt11"}));
    EXPECT_EQ(form.HostOf("LPrt11")->geometry(), QRect(10, 10, 80, 20));
}

TEST(TForm1, ConfirmedPageDesignAppliesBandsAndDropsLayoutsGivenUp) {
    EditorEnvironment env;
    le::TForm1 form;
    addObjects(form);
    // Layout 4 is not in use, so confirming the page design has to remove this object and its
    // host.
    form.Layout.Add<printables::TZELabelEx>("LPrt41", le::kHeaderBand);
    form.ShowLayoutObjects();
    ASSERT_NE(form.HostOf("LPrt41"), nullptr);

    // No rows hides the detail band with its marker and row line; CbGHead off hides QRBand4 with
    // SMark. The footer then follows the header directly, at 38 + 151 = 189.
    form.Layout.Page.LayoutTable[0][le::kRowsColumn] = "0";
    form.Layout.Page.CbGHead = false;
    form.Layout.Page.Combo2 = 2;
    form.Layout.Page.cPgSize = 9;
    form.PageDesignConfirmed();
    EXPECT_TRUE(form.State.LayoutModified);
    EXPECT_FALSE(form.Layout.Exists("LPrt41"));
    EXPECT_EQ(form.HostOf("LPrt41"), nullptr);
    EXPECT_TRUE(form.QRBand2->isHidden());
    EXPECT_TRUE(form.DMark->isHidden());
    EXPECT_TRUE(form.markL1->isHidden());
    EXPECT_TRUE(form.QRBand4->isHidden());
    EXPECT_TRUE(form.SMark->isHidden());
    EXPECT_EQ(form.FMark->y(), 38 + 151);
    // At 96 pixels per inch this is 15 x 11 inches.
    EXPECT_EQ(form.QR1->size(), QSize(1440, 1056));
    // addObjects gives this label no caption, so the text was written by the window.
    EXPECT_EQ(form.Layout.Find<printables::TZELabelEx>("KPrt12")->Caption(), "-9999-");

    // A layout taken into use shows in the View menu.
    form.Layout.Page.LayoutTable[3] = form.Layout.Page.LayoutTable[0];
    // The row copied from layout 1 brings its heights and row count; the new name is what the menu
    // shows. Row 3 is layout 4.
    form.Layout.Page.LayoutTable[3][le::kNameColumn] = "別紙";
    form.PageDesignConfirmed();
    EXPECT_EQ(form.MnPg[3]->text().toStdString(), "4. 別紙(&4)");
    EXPECT_TRUE(form.MnPg[3]->isEnabled());
}

TEST(TForm1, FontBoxesSetTheDefaultFontOrTheSelectedLabels) {
    EditorEnvironment env;
    le::TForm1 form;
    addObjects(form);
    auto* label = form.Layout.Find<printables::TZELabelEx>("LPrt11");
    // A copy, since the label's own font changes further down.
    const print::Font before = label->Font();
    showActive(form);

    // Nothing is selected, so one step down the list, from 9 to 10, changes the default font and
    // leaves the label alone.
    form.Combo2->setFocus();
    QTest::keyClick(form.Combo2, Qt::Key_Down);
    EXPECT_EQ(form.Layout.DefaultFont.size, 10);
    EXPECT_EQ(form.Layout.DefaultFont.name, "ＭＳ Ｐゴシック");
    EXPECT_EQ(label->Font(), before);
    EXPECT_TRUE(form.State.LayoutModified);
    EXPECT_EQ(QApplication::focusWidget(), &form);

    form.State.Selection = {"LPrt11"};
    // The focus went back to the window after the first change, so the box needs it again before
    // the next key. The step from 10 to 11 now goes to the selected label, and the default stays
    // at 10.
    form.Combo2->setFocus();
    QTest::keyClick(form.Combo2, Qt::Key_Down);
    EXPECT_EQ(label->Font().size, 11);
    EXPECT_EQ(form.Layout.DefaultFont.size, 10);
    EXPECT_EQ(form.State.UndoKind, le::kUndoFont);
    ASSERT_EQ(form.State.UndoRecords.size(), 1u);
    // The undo record holds the size from before the change, not the new one.
    EXPECT_EQ(std::get<le::TextUndo>(form.State.UndoRecords[0].Attributes).FontSize, before.size);
}

// Sends one wheel turn straight to the page's viewport. A notch is 120, positive towards the top.
// sendEvent returns after the event is handled, so the scroll bar can be read at once, and the
// event may live on the stack.
void wheel(le::TForm1& form, int delta) {
    QWidget* viewport = form.ScBox1->viewport();
    const QPointF at(50, 50);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

TEST(TForm1, TheWheelScrollsThePageBetweenTopAndRange) {
    EditorEnvironment env;
    le::TForm1 form;
    // Wide enough for the tool bar to show the font boxes, low enough to scroll.
    form.resize(1500, 500);
    showActive(form);
    // Takes the focus off the font boxes, which would otherwise keep the wheel for themselves.
    form.setFocus();
    QScrollBar* bar = form.ScBox1->verticalScrollBar();
    // Two notches of 32 pixels must fit without reaching the end, or the steps below could not be
    // told from the limit.
    ASSERT_GT(bar->maximum(), 64);

    wheel(form, 120);
    EXPECT_EQ(bar->value(), 0);
    wheel(form, -120);
    EXPECT_EQ(bar->value(), 32);
    wheel(form, -120);
    EXPECT_EQ(bar->value(), 64);
    wheel(form, 120);
    EXPECT_EQ(bar->value(), 32);
    for (int i = 0; i < 100; ++i) {
        wheel(form, -120);
    }
    EXPECT_EQ(bar->value(), bar->maximum());

    // A focused font box takes the wheel; the page stays.
    form.Combo2->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form.Combo2)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    // The bar stands at its maximum, so an upward notch that reached the page would show as a
    // smaller value.
    const int at = bar->value();
    wheel(form, 120);
    EXPECT_EQ(bar->value(), at);
}

TEST(TForm1, ToolButtonsEmptyTheSelection) {
    EditorEnvironment env;
    le::TForm1 form;
    // Selection and mouse state are set by hand so that their reset can be seen. The name needs no
    // object behind it here.
    form.State.Selection = {"LPrt11"};
    form.State.MouseState = 9;
    // The first button goes through its handler directly, the second further down through a real
    // mouse click.
    form.SpObj1MouseDown(form.SpObj3);
    EXPECT_TRUE(form.SpObj3->isChecked());
    EXPECT_FALSE(form.SpBtn7->isChecked());
    EXPECT_TRUE(form.State.Selection.empty());
    EXPECT_EQ(form.State.MouseState, 0);

    form.State.Selection = {"LPrt11"};
    showActive(form);
    QTest::mouseClick(form.SpBtn7, Qt::LeftButton);
    EXPECT_TRUE(form.SpBtn7->isChecked());
    EXPECT_FALSE(form.SpObj3->isChecked());
    EXPECT_TRUE(form.State.Selection.empty());
}

TEST(TForm1, HelpFileIsFoundWithoutRegardToCase) {
    EditorEnvironment env;
    EXPECT_EQ(le::HelpFilePath(), std::nullopt);
    EXPECT_FALSE(le::TForm1().SearchforHelpOn1->isEnabled());  // it would do nothing
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next search. The path found has the spelling on disk.
    std::ofstream(env.Home() / "REP_V6HELP.chm") << "help";
    EXPECT_EQ(le::HelpFilePath(), (env.Home() / "REP_V6HELP.chm").string());
    EXPECT_TRUE(le::TForm1().SearchforHelpOn1->isEnabled());
}

// Boxes answered Ok and recorded.
class RecordedBoxes {
public:
    RecordedBoxes() {
        // The handler holds a pointer to this object, which is why copying is ruled out.
        boxAnswers_.emplace([this](const ui::Message& m) {
            texts.push_back(m.text);
            return ui::Answer::Ok;
        });
    }
    // Ends the answering while texts is still alive, as the handler writes to it.
    ~RecordedBoxes() { boxAnswers_.reset(); }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;
    std::vector<std::string> texts;

private:
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

// F11 with nothing selected says what to select, as the tool button does; with a selection it
// opens the object's dialog.
TEST(TForm1, ObjectInformationWithoutSelectionAsksForOne) {
    EditorEnvironment env;
    RecordedBoxes boxes;
    le::TForm1 form;
    showActive(form);
    EXPECT_TRUE(form.MnInfo->isEnabled());
    QTest::keyClick(&form, Qt::Key_F11);
    // Comparing the whole list also proves that exactly one box came up.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"\r\n印刷項目を選択してください。"});
}

// The dragged rectangle's place fits the status bar's last panel, which takes the bar's free room.
TEST(TForm1, TheDragPositionIsNotCut) {
    EditorEnvironment env;
    le::TForm1 form;
    form.resize(1600, 1000);
    showActive(form);
    form.SetStatusText(3, QString::fromStdString(le::DragPositionText(295, 1180)));
    // Lets pending layout work finish before the panel is measured.
    QApplication::processEvents();
    QLabel* panel = form.StBarPanels[3];
    EXPECT_TRUE(panel->text().startsWith(QStringLiteral("左 = "))) << panel->text().toStdString();
    // Compares the room inside the panel with the width of the text in the panel's own font.
    EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()));
    EXPECT_EQ(form.StBarPanels[0]->width(), 250);
}

// Work folders of editors that ended without removing theirs (killed) go at the next start;
// those of running editors and other names stay.
TEST(TForm1, StaleWorkFoldersOfEndedEditorsAreRemoved) {
    EditorEnvironment env;
    // Gives a process id that is known to have ended. The child leaves by _exit so that it runs
    // none of the parent's exit handlers, and waitpid collects it, because an uncollected child
    // still counts as an existing process.
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const fs::path runtime = env.Runtime();
    // No window is built in this test, so the runtime folder has to be made here.
    fs::create_directories(runtime);
    // Only the first name has both the prefix and the id of an ended process. The others fail on
    // one point each: a running process, no process id, another prefix.
    const std::vector<std::string> names = {"zolrep-" + std::to_string(ended) + "-abcdef",
                                            "zolrep-" + std::to_string(::getpid()) + "-ghijkl", "zolrep-XYZ",
                                            "other-" + std::to_string(ended) + "-abcdef"};
    for (const std::string& name : names) {
        fs::create_directories(runtime / name);
        // A file inside means that the folder cannot go unless its contents go too.
        std::ofstream(runtime / name / "prtundo.dat") << "x";
    }
    le::RemoveStaleWorkFolders();
    EXPECT_FALSE(fs::exists(runtime / names[0]));
    for (std::size_t i = 1; i < names.size(); ++i) {
        EXPECT_TRUE(fs::exists(runtime / names[i])) << names[i];
    }
}

// The program's work folder in the runtime folder, if there is one.
bool hasWorkFolder(const fs::path& runtime) {
    // With an error code, a runtime folder that does not exist yet gives false instead of an
    // exception.
    std::error_code error;
    for (fs::directory_iterator it(runtime, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind("zolrep-", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Starts the built program of the program folder and waits until its work folder is there.
void startEditor(QProcess& process, const EditorEnvironment& env) {
    const fs::path program = fs::path(ZOLT_PROGRAM_DIR) / "zolrep";
    ASSERT_TRUE(fs::is_regular_file(program)) << program;
    // Taken from this process, so the child inherits the folders set by EditorEnvironment. The
    // offscreen platform lets it run without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program.string()), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    // A loaded machine may take a while to get there, so wait for the folder rather than a fixed time.
    bool workFolder = false;
    // At most 600 rounds of 100 ms, a minute in all; a program that ends early stops the wait at
    // once.
    for (int waited = 0; !workFolder && waited < 60000 && process.state() == QProcess::Running;
         waited += 100) {
        process.waitForFinished(100);
        workFolder = hasWorkFolder(env.Runtime());
    }
    ASSERT_TRUE(workFolder) << process.readAllStandardError().toStdString();
}

// The built program in the program folder starts without arguments and keeps its window open until
// it is ended.
TEST(Zolrep, StartsFromTheProgramFolder) {
    EditorEnvironment env;
    QProcess process;
    startEditor(process, env);
    // Still running after its start: the window is up and waits for the user.
    EXPECT_FALSE(process.waitForFinished(1500)) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.state(), QProcess::Running);
    // The program must be gone before the environment removes its folders.
    process.kill();
    process.waitForFinished(5000);
}

// Ended by SIGTERM or SIGHUP, the editor removes its work folder as on 終了.
TEST(Zolrep, TerminateAndHangUpRemoveTheWorkFolder) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        EditorEnvironment env;
        QProcess process;
        startEditor(process, env);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        EXPECT_TRUE(process.waitForFinished(30000)) << signal;
        // A process ended by the signal's default action would be reported as a crash, so a normal
        // exit shows that the program handled the signal.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_FALSE(hasWorkFolder(env.Runtime())) << signal;
        // Reached with a live process only if the signal did not end it in time; it must not
        // outlast the test.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
}

}  // namespace
