// The paste settings dialog of the item master window: the target code and the fields to copy.
#pragma once

#include <QDialog>
#include <array>
#include <filesystem>
#include <functional>

#include "masters/itemrows.h"

class QCheckBox;
class QPushButton;

namespace masters {

class DigitEdit;

// "複写設定": pastes the item clipboard at the code typed, copying the fields checked. The paste
// itself runs on OK, through `paste`, once the target is accepted, under a progress box; a paste
// stopped there leaves the dialog open.
class TFrmHpt : public QDialog {
    Q_OBJECT

public:
    // Counts the rows pasted on `progress`; a stop there throws ui::RunStopped with nothing pasted.
    using PasteAction =
        std::function<void(std::int32_t target, PasteFields fields, ui::RunProgress* progress)>;
    TFrmHpt(QWidget* parent, std::filesystem::path workFolder, std::function<bool(int)> classExists,
            PasteAction paste);

    DigitEdit* eStrHin = nullptr;  // "複写先品ｺｰﾄﾞ"
    // CMei, CTani, CTan, CGen, CKake1-CKake5, CHinsyu, CHinban, CTiiki, CExpCD1, CExpCD2, CURL,
    // CImage, CRi1, CRi2, CHokyu, CTeika, in the order of PasteField.
    std::array<QCheckBox*, kPasteFieldCount> Boxes{};
    QCheckBox* CheckBox(PasteField field) const { return Boxes[static_cast<std::size_t>(field)]; }
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "ｷｬﾝｾﾙ"

    PasteFields Fields() const;
    void Button1Click();

private:
    std::filesystem::path workFolder_;
    std::function<bool(int)> classExists_;
    PasteAction paste_;
};

}  // namespace masters
