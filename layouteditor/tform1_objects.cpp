// The design window's property dialogs of its objects, its font dialog and style buttons.

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <filesystem>

#include "layouteditor/picturefiles.h"
#include "layouteditor/selectionfont.h"
#include "layouteditor/tform1.h"
#include "layouteditor/tform5.h"
#include "layouteditor/tfrmihgrd.h"
#include "layouteditor/tfrmiimg.h"
#include "layouteditor/tfrmilb.h"
#include "layouteditor/tfrmilgrd.h"
#include "layouteditor/tfrmimgrd.h"
#include "layouteditor/tfrminfk.h"
#include "layouteditor/tfrmisp.h"
#include "layoutfile/layoutrules.h"
#include "platform/ui/filefilter.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtconvert.h"

namespace layouteditor {

void TForm1::CreateObjectCommands() {
    MnFont->setEnabled(true);
    connect(MnFont, &QAction::triggered, this, &TForm1::MnFontClick);
    for (QToolButton* b : {SpBold, SpIt, SpUnder}) {
        // Each lambda captures its own button, so one handler serves the three and learns from its
        // argument which was clicked.
        connect(b, &QToolButton::clicked, this, [this, b] { SpBoldClick(b); });
    }
    UpdateStyleButtons();
}

void TForm1::UpdateStyleButtons() {
    // Without a selection a style button has nothing to change: it cannot be pressed.
    for (QToolButton* b : {SpBold, SpIt, SpUnder}) {
        b->setEnabled(!State.Selection.empty());
    }
}

// Empty means the user cancelled. A set ChooseColor hook answers in place of the dialog, so no
// window opens.
std::optional<print::Color> TForm1::ExecuteColorDialog(print::Color start) {
    if (ChooseColor) {
        return ChooseColor(start);
    }
    const QColor chosen =
        QColorDialog::getColor(ui::colourOfNumber(static_cast<std::int32_t>(print::resolveColor(start))),
                               this, QStringLiteral("色の設定"));
    // Qt reports a cancelled colour dialog by an invalid colour, not by the start colour.
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return static_cast<print::Color>(ui::numberOfColour(chosen));
}

// FontDlg1 is both the start value and the result. It is overwritten only after a choice, so a
// cancelled dialog leaves it as it was and returns false.
bool TForm1::ExecuteFontDlg1() {
    std::optional<print::Font> chosen;
    if (ChooseFont) {
        chosen = ChooseFont(FontDlg1);
    } else {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, QFontOf(FontDlg1), this, QStringLiteral("フォント"));
        if (ok) {
            chosen = FontFromQFont(font, FontDlg1);
        }
    }
    if (!chosen) {
        return false;
    }
    FontDlg1 = *chosen;
    return true;
}

// The result may be the path of a copy, not of the file picked, because KeepPictureBesideLayout
// has the last word.
std::optional<std::string> TForm1::ExecutePictureOpen() {
    std::optional<std::string> chosen;
    if (ChoosePictureFile) {
        chosen = ChoosePictureFile();
    } else if (const QString file = QFileDialog::getOpenFileName(
                   this, QStringLiteral("開く"), QString::fromStdString(ReportFolder),
                   ui::fileDialogFilters(kPictureFilter).join(QStringLiteral(";;")));
               !file.isEmpty()) {
        chosen = file.toStdString();
    }
    if (!chosen) {
        return std::nullopt;
    }
    // A rejected picture arrives as an exception. It is shown and then counts as no choice, so the
    // caller sees the same empty result as for a cancel.
    try {
        CheckPicture(*chosen);
    } catch (const LayoutEditError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return std::nullopt;
    }
    return KeepPictureBesideLayout(*chosen);
}

std::string TForm1::LayoutFolder() const {
    return LayoutPath.empty() ? ReportFolder : folderOf(LayoutPath);
}

// Gives the copy's path only after a Yes and a successful copy. In the other cases, a failed copy
// among them, the picture stays chosen under its own path.
std::string TForm1::KeepPictureBesideLayout(const std::string& file) {
    const std::string folder = LayoutFolder();
    // With no folder known there is nothing to compare with or to copy into, so the question is
    // skipped.
    if (folder.empty() || PictureBesideLayout(file, folder)) {
        return file;
    }
    const std::string name = std::filesystem::path(file).filename().string();
    if (ui::messageBox("絵 " + name +
                           " はﾚｲｱｳﾄと別のﾌｫﾙﾀﾞにあります。\r\nﾚｲｱｳﾄには絵のﾌｧｲﾙ名だけが保存され、"
                           "開くときはﾚｲｱｳﾄと同じﾌｫﾙﾀﾞから読み込まれます。\r\n\r\n" +
                           folder + " にｺﾋﾟｰしますか？",
                       ui::MessageKind::Confirmation, ui::Buttons::YesNo) != ui::Answer::Yes) {
        return file;
    }
    try {
        return CopyPictureBesideLayout(file, folder);
    } catch (const LayoutEditError& e) {
        ui::messageBox(e.what(), ui::MessageKind::Error);
        return file;
    }
}

void TForm1::ShowSelectionFont() {
    const print::Font font = FontBoxFont(Layout, State);
    // findText gives -1 for a name or size that is not in the list, and index -1 leaves the box
    // without an entry. MnFontClick then reads it as an empty name or size 0.
    Combo1->setCurrentIndex(Combo1->findText(QString::fromStdString(font.name)));
    Combo2->setCurrentIndex(Combo2->findText(QString::number(font.size)));
    // Without a text in the selection the style buttons change no font: they show none.
    const bool text = FirstSelectedTextFont(Layout, State).has_value();
    SpBold->setChecked(text && font.bold);
    SpIt->setChecked(text && font.italic);
    SpUnder->setChecked(text && font.underline);
}

void TForm1::MnFontClick() {
    const std::string boxName =
        Combo1->currentIndex() >= 0 ? Combo1->currentText().toStdString() : std::string();
    const int boxSize = Combo2->currentIndex() >= 0 ? Combo2->currentText().toInt() : 0;
    FontDlg1 = FontDialogStart(Layout, State, boxName, boxSize);
    if (!ExecuteFontDlg1()) {
        return;
    }
    // A font missing from the lists leaves the boxes unchanged here; FontDlg1 still holds the full
    // choice and is what gets applied below.
    if (const int at = Combo1->findText(QString::fromStdString(FontDlg1.name)); at >= 0) {
        Combo1->setCurrentIndex(at);
    }
    if (const int at = Combo2->findText(QString::number(FontDlg1.size)); at >= 0) {
        Combo2->setCurrentIndex(at);
    }
    if (State.Selection.empty()) {
        return;
    }
    ApplySelectionFont(Layout, State, FontDlg1);
    Panel2->update();
    // Each commit ends with CurrentBand at 0, so the band has to be set again from the selection
    // before the next one.
    State.CurrentBand = Layout.BandOf(State.Selection.front());
    CommitDesignChange();
}

void TForm1::SpBoldClick(QToolButton* Sender) {
    if (State.Selection.empty()) {
        Sender->setChecked(false);
        return;
    }
    // A sender that is neither SpBold nor SpIt counts as underline. The clicked button has already
    // toggled, so isChecked is the new style.
    const std::uint8_t bit = Sender == SpBold ? kStyleBold : Sender == SpIt ? kStyleItalic : kStyleUnderline;
    ApplySelectionStyle(Layout, State, bit, Sender->isChecked());
    QApplication::processEvents();
    State.CurrentBand = Layout.BandOf(State.Selection.front());
    CommitDesignChange();
}

// The first four characters of the object's name choose the dialog. An unknown prefix, an empty
// selection or a group ends here without a commit.
void TForm1::ShowObjectDialog() {
    if (State.Selection.size() != 1) {
        return;
    }
    const std::string name = State.Selection.front();
    const std::string prefix = name.substr(0, 4);
    if (prefix == "LPrt") {
        TFrmILb dialog(*this);
        dialog.FormCreate();
        if (dialog.exec() == QDialog::Accepted) {
            ShowSelectionFont();
        }
    } else if (prefix == "KPrt") {
        TFrmInfK dialog(*this);
        dialog.FormCreate();
        // The item number starts at the sixth character, whatever the fifth is: a name of seven
        // characters ending in 12 passes 12. Names of five characters or fewer carry no number.
        if (name.size() > 5) {
            dialog.ShowItem(std::atoi(name.c_str() + 5));
        }
        dialog.exec();
    } else if (prefix == "SPrt") {
        TFrmISp dialog(*this);
        dialog.FormCreate();
        dialog.exec();
    } else if (prefix == "IPrt") {
        TFrmIImg dialog(*this);
        dialog.FormCreate();
        dialog.exec();
    } else if (prefix == "GPrt") {
        TFrmILGrd dialog(*this);
        dialog.FormCreate();
        dialog.exec();
        State.UndoKind = kUndoNone;
    } else if (prefix == "MPrt") {
        TFrmIMGrd dialog(*this);
        dialog.FormCreate();
        dialog.exec();
        State.UndoKind = kUndoNone;
    } else if (prefix == "HPrt") {
        TFrmIHGrd dialog(*this);
        dialog.FormCreate();
        dialog.exec();
    } else {
        return;
    }
    // The dialog may have moved the selection to another object (another band, too).
    if (const printables::DesignObject* object =
            State.Selection.empty() ? nullptr : Layout.Find(State.Selection.front())) {
        State.FocusRect = State.SavedRect = BoundsOf(*object);
        State.CurrentBand = Layout.BandOf(State.Selection.front());
    }
    if (DesignBand* band = BandWidget(State.CurrentBand)) {
        band->update();
    }
    // State 9 is a selection at rest, from which a drag or a handle press can start. The commit
    // follows even when the dialog was cancelled.
    State.MouseState = 9;
    FinishMouseAction();
}

}  // namespace layouteditor
