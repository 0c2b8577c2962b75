#pragma once

// The design window of the report layout editor: the drawing surface on which a layout's objects are
// placed on the bands of a page.

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "layouteditor/blockfit.h"
#include "layouteditor/designband.h"
#include "layouteditor/designpage.h"
#include "layouteditor/designsurface.h"
#include "layouteditor/editorfolders.h"
#include "layouteditor/editorstate.h"
#include "layouteditor/itemcatalogue.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/linkedgrids.h"
#include "layouteditor/tfrmpage.h"
#include "layouteditor/tfrmqr2.h"
#include "printing/printrange.h"

namespace layouteditor {

struct PictureNotes;

// The application title of the editor program.
inline constexpr char kApplicationTitle[] = "ﾚﾎﾟｰﾄ ｴﾃﾞｨﾀ 6";
// The window caption is this prefix and the layout's file name.
inline constexpr char kCaptionPrefix[] = "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : ";
inline constexpr char kUntitled[] = "無題";
// Width of the ruler beside the page, pixels.
inline constexpr int kRulerWidth = 54;
// Size of a band marker on the ruler, pixels.
inline constexpr int kMarkerSize = 14;
// Pixels the mouse wheel scrolls the page per step.
inline constexpr int kWheelStep = 32;

// A mouse message of the design surface, as its handler reads it.
struct SurfaceInputMessage;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The editor's own scratch folder: its clipboard, undo and page-data files.
    EditorWorkFolder Work;
    // The layout being designed and the editor's run state; the window's controls are views of them.
    LayoutDocument Layout;
    EditorState State;
    // The folder the file dialogs start in.
    std::string ReportFolder;
    // The pages and copies of the printer dialog, which the page design dialog's printer button
    // and printing share.
    printing::PrintRangeSettings PrtDlg1;
    // The edited layout's file, empty for a new one. Save writes here: this window's own, never
    // another editor's last folder.
    std::string LayoutPath;

    // The file dialogs and the new-layout dialog, replaced by tests: the file to open; the file to
    // save as, the proposed name given; the report kind 1-6 of a new layout. None when cancelled.
    std::function<std::optional<std::string>()> ChooseOpenFile;
    std::function<std::optional<std::string>(const std::string& proposed)> ChooseSaveFile;
    std::function<std::optional<int>()> ChooseNewKind;
    // The colour dialog of the object dialogs: the colour chosen, starting from the given one; none
    // when cancelled. Replaced by tests.
    std::function<std::optional<print::Color>(print::Color start)> ChooseColor;
    std::optional<print::Color> ExecuteColorDialog(print::Color start);
    // The window's one font dialog, shared by ﾌｫﾝﾄ(&F)... and the object dialogs: the font it shows
    // and, after ExecuteFontDlg1 was confirmed, the font chosen. ChooseFont replaces the dialog in
    // tests (none: cancelled).
    print::Font FontDlg1;
    std::function<std::optional<print::Font>(const print::Font& start)> ChooseFont;
    bool ExecuteFontDlg1();
    // The picture file 読込み... loads (ChoosePictureFile when set), through
    // KeepPictureBesideLayout.
    std::optional<std::string> ExecutePictureOpen();
    // A picture chosen outside the layout's folder (the report folder while the layout has no
    // file) is offered to be copied there, where the saved layout will look for it; the file to
    // use: the copy on Yes, else the one chosen.
    std::string KeepPictureBesideLayout(const std::string& file);
    // The folder the layout is, or will first be, saved in.
    std::string LayoutFolder() const;
    // 文字: ﾌｫﾝﾄ(&F)... for the selection; the style buttons 太字, 斜体, 下線 (Sender); the tool bar
    // showing the font a change of the font boxes applies to (FontBoxFont), the style buttons that
    // of the first selected text or print item.
    void MnFontClick();
    void SpBoldClick(QToolButton* Sender);
    void ShowSelectionFont();
    // Connects the font and style commands; the style buttons are offered with a selection.
    void CreateObjectCommands();
    void UpdateStyleButtons();
    // The print-item chooser and the picture file dialog of the creation tools, replaced by tests:
    // the item chosen from the rows; the picture file. None when cancelled.
    std::function<std::optional<int>(const ItemChooser& rows)> ChoosePrintItem;
    std::function<std::optional<std::string>()> ChoosePictureFile;

    // Tool bar.
    QToolBar* Panel1 = nullptr;
    QToolButton* BtNew = nullptr;
    QToolButton* BtOpen = nullptr;
    QToolButton* BtSave = nullptr;
    QToolButton* SpPre = nullptr;
    QToolButton* SpPage = nullptr;
    QToolButton* SpKou = nullptr;
    QButtonGroup* ToolGroup = nullptr;
    QToolButton* SpBtn7 = nullptr;
    QToolButton* SpObj1 = nullptr;
    QToolButton* SpObj2 = nullptr;
    QToolButton* SpObj3 = nullptr;
    QToolButton* SpObj4 = nullptr;
    QToolButton* SpObj5 = nullptr;
    QToolButton* SpObj6 = nullptr;
    QToolButton* SpObj7 = nullptr;
    QComboBox* Combo1 = nullptr;  // font name
    QComboBox* Combo2 = nullptr;  // font size
    QToolButton* SpBold = nullptr;
    QToolButton* SpIt = nullptr;
    QToolButton* SpUnder = nullptr;
    QToolButton* SpLeft = nullptr;
    QToolButton* SpCenter = nullptr;
    QToolButton* SpRight = nullptr;

    // Menus.
    QMenu* File1 = nullptr;  // ﾌｧｲﾙ
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* PrintSetup1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit1 = nullptr;  // 編集
    QAction* Undo1 = nullptr;
    QAction* Cut1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* MnBrng = nullptr;
    QAction* MnSend = nullptr;
    QAction* MnGrid = nullptr;
    QAction* MnSnap = nullptr;
    QAction* MnYose = nullptr;
    QMenu* Text1 = nullptr;  // 文字
    QAction* MnLeft = nullptr;
    QAction* MnCenter = nullptr;
    QAction* MnRight = nullptr;
    QAction* MnFont = nullptr;
    QMenu* View1 = nullptr;  // 表示
    QActionGroup* PageGroup = nullptr;
    std::array<QAction*, kLayoutCount> MnPg{};  // MnPg1 .. MnPg7
    QAction* MnInfo = nullptr;
    QMenu* Help1 = nullptr;  // ﾍﾙﾌﾟ
    QAction* SearchforHelpOn1 = nullptr;
    QMenu* PopMenu1 = nullptr;
    QAction* PnInfo = nullptr;
    QAction* PnCut = nullptr;
    QAction* PnCopy = nullptr;
    QAction* PnPaste = nullptr;
    QAction* PnFront = nullptr;
    QAction* PnBack = nullptr;
    QAction* PnYose = nullptr;

    // The design surface: the ruler and the page with its bands side by side in a scroll box.
    QScrollArea* ScBox1 = nullptr;
    QWidget* Surface = nullptr;
    QWidget* Panel3 = nullptr;  // ruler
    QLabel* RulerH = nullptr;
    BandMarker* SMark = nullptr;
    BandMarker* DMark = nullptr;
    BandMarker* FMark = nullptr;
    BandMarker* EMark = nullptr;
    QWidget* Panel2 = nullptr;  // page panel
    QWidget* QR1 = nullptr;     // page
    DesignBand* QRBand1 = nullptr;
    DesignBand* QRBand4 = nullptr;
    DesignBand* QRBand2 = nullptr;
    DesignBand* QRBand3 = nullptr;
    RowLine* markL1 = nullptr;

    // The page design dialog, alive as long as the window.
    TFrmPage* FrmPage = nullptr;

    QStatusBar* StBar1 = nullptr;
    std::array<QLabel*, 4> StBarPanels{};

    // The band widget of a band number; null for none.
    DesignBand* BandWidget(int band) const;
    // The host of an object on any band; null when none shows it.
    printables::DesignObjectHost* HostOf(const std::string& name) const;
    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString& text);
    // The paper and band geometry last applied.
    const DesignPaper& Paper() const { return paper_; }
    const PageBands& Bands() const { return bands_; }
    // The page-data file in the editor's own folder.
    std::string PageDataPath() const { return Work.Path(kPageDataFile); }

    void FormCreate();
    void Exit1Click();
    void MnPg1Click(QAction* Sender);
    // The font name box (Sender Combo1) or the size box changed: the change applies that part
    // alone.
    void Combo1Change(QComboBox* Sender);
    void SpObj1MouseDown(QToolButton* Sender);
    void SpBtn7MouseDown();
    void SearchforHelpOn1Click();
    void New1Click();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    // Replaces the edited layout with the file's; a file that cannot be read is named in a message
    // and the layout stays as it was. False then. Pictures the layout names and cannot show are
    // listed in one message after it opened.
    bool OpenLayoutFile(const std::string& path);
    // The layout read by the reader of the name's extension into `layout` and `state`.
    void ReadLayoutByExtension(LayoutDocument& layout, EditorState& state, const std::string& path,
                               bool headerOnly, PictureNotes* pictureNotes = nullptr);
    // "DataDir", the caption and the dialogs' folder follow the file; empty: a new layout.
    void SetLayoutCaption(const std::string& path);
    // Asks whether a modified layout is saved first; Cancel, and Yes without a saved file, abort
    // the calling command (ui::Abort).
    void ConfirmSaveChanges();
    // After a layout was saved as `path`: a warning naming the page layouts longer than their paper
    // and the pictures that are not beside the file (the file keeps only their names).
    void WarnAboutSavedLayout(const std::string& path);
    // ﾍﾟｰｼﾞ設定: the page design dialog; OK applies the page values and stores them in the page data,
    // Cancel leaves them as they were.
    void PrintSetup1Click();
    // After a page change (the page dialog's OK, a band marker dropped): one step of undo puts the
    // page values and the objects' places of `before` back, and a second one redoes the change.
    // Nothing is recorded when nothing changed.
    void RecordPageChange(PageSnapshot before);
    void UndoPageChange();
    // ﾌﾟﾚﾋﾞｭｰ (Sender SpPre) or print (any other Sender) of the layout with sample values; after the
    // preview's print button the layout prints.
    void SpPreClick(QObject* Sender);
    // 印刷: the printer dialog, then the layout prints; Cancel does nothing.
    void Print1Click();
    // The folder the pictures of the layout are found in.
    std::string PreviewPictureFolder() const;
    // Copies of the next print, from the printer dialog.
    int PrintCopies = 1;
    // Called with every preview form before it reads the layout (tests set the output here).
    std::function<void(TFrmQr2& form, const std::string& previewFile)> PreparePreview;
    // Scrolls the page by one wheel step; false when a control has the focus and takes the wheel.
    bool FormMouseWheelDown();
    bool FormMouseWheelUp();

    // The page design dialog's confirmation as far as the window goes: the document confirmed with
    // the dialog's edits, then paper, View menu and bands applied.
    void PageDesignConfirmed(const std::optional<LayoutRowEdits>& edits = std::nullopt);
    void ApplyPaper();
    void UpdateLayoutMenu();
    void ApplyPageBands();
    void FitGridsToBand(int band);
    void ShowReportKind(int page);
    void RefreshDateSamples();
    // Every band shows the layout's objects anew; those of CurrentLayout visible.
    void ShowLayoutObjects();

    // The design surface (tform1_surface.cpp): one handler for the mouse over the bands, their
    // objects and the ruler, the selection with its handles, the band markers and the arrow keys.
    SurfaceMouse Mouse;
    // What each band (and the ruler, kRulerFocus) paints over its objects; the filter that hands
    // the surface's events to the handler.
    std::array<QWidget*, kRulerFocus + 1> SurfaceOverlays{};
    QObject* SurfaceEventFilter = nullptr;
    void CreateDesignSurface();
    // Hooks the shown objects' mouse and column-border events to the handler.
    void ConnectDesignObjects();
    // One message of the mouse or the keyboard; true when it was used up.
    bool DesignMessageHook(QObject* target, QEvent* event);
    bool DesignMessage(const SurfaceInputMessage& message);
    void SelectAtPress();
    void PressBandMarker();
    void DragSelection();
    void DragHandle();
    void DragBandMarker();
    void DropBandMarker();
    void ApplyResizeRect();
    void ShowObjectDialog();
    // A release with a creation tool: the tool's creator runs (its chooser or file dialog first), the
    // new object is selected and the select tool pressed again.
    void CreateObjectFromTool();
    void DrawHandles(bool draw);
    void ClearSelection();
    void SyncSizeOfSelection();
    void FinishMouseAction();
    void CommitDesignChange();
    void UpdateHandleCursor();
    bool FormKeyDown(int key);
    void FormResize();
    void MnInfoClick();
    void MnBrngClick();
    void MnSendClick();
    void MnGrd1Click();
    void ApplicationActivate();
    void LineMove(printables::TZEMeisaiGridEx& Sender, int Y);
    void HiroiLineMove(printables::TZEHiroiGrid& Sender, int Y);
    // What the overlay of a band (or kRulerFocus) paints over its objects.
    void PaintSurfaceOverlay(QPainter& painter, int band) const;

    // The edit commands (tform1_edit.cpp): one step of undo, cut, copy, paste and delete of the
    // selection, and the enabling of the menus.
    void CreateEditCommands();
    // Undo record Index takes the object's geometry; UndoKind 1.
    void SaveUndoGeometry(int Index, printables::DesignObject& Control);
    // Record 0 takes the geometry when Control is the first selected object (or nothing is
    // selected); then the chosen Size values follow its pixel bounds.
    void StoreGeometry(printables::DesignObject& Control, bool Left, bool Top, bool Width, bool Height);
    void Undo1Click();
    void Cut1Click();
    // Deletes the selection and the grids linked to it as the questions decide; undo brings every
    // one back. A snapshot that cannot be written is reported and deletes nothing.
    void DeleteSelection();
    void Copy1Click();
    void Paste1Click();
    // The selection as the clipboard and undo files hold it.
    void WriteSelectionFile(const std::string& fileName);
    // The objects of a selection file added to the layout shown and selected; undo deletes them.
    // Throws LayoutFileError when the file cannot be read, adding nothing.
    void PasteFromFile(const std::string& fileName);
    void Edit1Click();
    void PopMenu1Popup();
    // 左揃え (0), 右揃え (1), 中揃え (2) of the selected texts and print items.
    void MnLeftClick(int alignment);
    // 位置合わせ: with two or more selected, the other objects line up with the first.
    void MnYoseClick();
    // ｸﾞﾘｯﾄﾞの設定: the snap-grid size, kept in the registry value "Grid".
    void MnGrdSetClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createToolBar();
    void createMenus();
    void createSurface();
    void createStatusBar();
    void placeBands();
    bool controlHasFocus() const;
    void scrollBy(int step);

    DesignPaper paper_;
    PageBands bands_;
    // The surface's handler is off while a creator's dialog runs.
    bool hookRemoved_ = false;
};

// The editor program: the application with the editor's title and the design window maximised,
// until the window closes. The command line is not read.
int RunEditor(int& argc, char** argv);

}  // namespace layouteditor
