#include "shell/guidehost.h"

#include <QApplication>

#include "core/ui/tzegrid.h"
#include "estimate/coveredit.h"
#include "estimate/tfrmmis.h"
#include "shell/tfrmmain.h"

namespace shell {
namespace {

estimate::CoverEdit* coverEditNamed(std::string_view name) {
    if (estimate::FrmMis == nullptr) {
        return nullptr;
    }
    return estimate::FrmMis->findChild<estimate::CoverEdit*>(
        QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

}  // namespace

bool GuideHost::hasEstimate() {
    return estimate::FrmMis != nullptr;
}

std::string GuideHost::activeControlName() {
    if (estimate::FrmMis == nullptr) {
        return {};
    }
    const QWidget* focused = estimate::FrmMis->focusWidget();
    return focused == nullptr ? std::string() : focused->objectName().toStdString();
}

std::string GuideHost::selectedFieldName() {
    if (estimate::FrmMis == nullptr) {
        return {};
    }
    const TZEGrid* grid = estimate::FrmMis->DBGrd1;
    const int column = grid->currentIndex().column();
    const auto& columns = grid->Columns();
    if (column < 0 || column >= static_cast<int>(columns.size())) {
        return {};
    }
    return columns[static_cast<std::size_t>(column)].FieldName;
}

db::Table& GuideHost::headerTable() {
    return estimate::FrmMis->TblKen;
}

db::Table& GuideHost::detailTable() {
    return estimate::FrmMis->TblMei;
}

void GuideHost::setControlText(std::string_view control, const std::string& text) {
    if (estimate::CoverEdit* edit = coverEditNamed(control)) {
        edit->setText(QString::fromStdString(text));
        edit->setModified(true);
        // Through the field's rules now, as if the user had typed it and left the edit.
        edit->commit();
    }
}

void GuideHost::focusHeaderField(std::string_view field) {
    if (estimate::FrmMis == nullptr) {
        return;
    }
    for (estimate::CoverEdit* edit : estimate::FrmMis->findChildren<estimate::CoverEdit*>()) {
        if (edit->fieldName() == field) {
            edit->setFocus();
            return;
        }
    }
}

void GuideHost::focusMainWindow() {
    main_.activateWindow();
    if (estimate::FrmMis != nullptr) {
        estimate::FrmMis->setFocus();
    }
}

bool GuideHost::autoGuide() {
    return main_.MnAutoG->isChecked();
}

void GuideHost::codeGuideShown(bool visible) {
    main_.MIGide1->setChecked(visible);
}

bool GuideHost::CodeCellFocused() {
    if (estimate::FrmMis == nullptr) {
        return false;
    }
    return estimate::FrmMis->focusWidget() == estimate::FrmMis->DBGrd1 && selectedFieldName() == "fHinCD";
}

void GuideHost::SetCodeMode(int mode) {
    if (estimate::FrmMis != nullptr) {
        estimate::FrmMis->entryState().FCodeMode = static_cast<std::uint8_t>(mode);
    }
}

void GuideHost::WriteItemCode(const std::string& code) {
    if (estimate::FrmMis == nullptr) {
        return;
    }
    estimate::FrmMis->AssignItemCode(code);
}

void GuideHost::DBGrd1ColEnter() {
    // The detail grid switches no guide per column yet; the guide stays as it is.
}

bool GuideHost::DetailPageShown() {
    return estimate::FrmMis != nullptr && estimate::FrmMis->PgcMis->currentWidget() == estimate::FrmMis->Tbs2;
}

void GuideHost::MnHinClick() {
    // "品交換" of the material guide: as the menu item 品名編集.
    main_.MnHinClick(main_.MnHin);
}

void GuideHost::SetGuideMenuChecked(bool checked) {
    main_.MIGide2->setChecked(checked);
}

}  // namespace shell
