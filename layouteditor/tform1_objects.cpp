// The design window's property dialogs of its objects and the dialogs they share with it.

#include <QColorDialog>

#include "layouteditor/tform1.h"
#include "layouteditor/tform5.h"
#include "layouteditor/tfrmihgrd.h"
#include "layouteditor/tfrmilgrd.h"
#include "layouteditor/tfrmimgrd.h"
#include "platform/ui/qtconvert.h"

namespace layouteditor {

std::optional<print::Color> TForm1::ExecuteColorDialog(print::Color start) {
    if (ChooseColor) {
        return ChooseColor(start);
    }
    const QColor chosen =
        QColorDialog::getColor(ui::colourOfNumber(static_cast<std::int32_t>(print::resolveColor(start))),
                               this, QStringLiteral("色の設定"));
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return static_cast<print::Color>(ui::numberOfColour(chosen));
}

void TForm1::ShowObjectDialog() {
    if (State.Selection.size() != 1) {
        return;
    }
    const std::string name = State.Selection.front();
    const std::string prefix = name.substr(0, 4);
    if (prefix == "GPrt") {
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
        // Texts, print items, shapes and pictures get their dialogs here as they are built.
        return;
    }
    // The dialog may have moved the selection to another object of its kind.
    if (const printables::DesignObject* object =
            State.Selection.empty() ? nullptr : Layout.Find(State.Selection.front())) {
        State.FocusRect = State.SavedRect = BoundsOf(*object);
        State.CurrentBand = Layout.BandOf(State.Selection.front());
    }
    if (DesignBand* band = BandWidget(State.CurrentBand)) {
        band->update();
    }
    State.MouseState = 9;
    FinishMouseAction();
}

}  // namespace layouteditor
