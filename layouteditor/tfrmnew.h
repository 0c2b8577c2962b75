#pragma once

// The dialog "新規作成" of the layout editor: the report kind of a new layout.

#include <QDialog>
#include <QPushButton>

#include "layouteditor/tfrmpage.h"

namespace layouteditor {

class TFrmNew final : public QDialog {
    Q_OBJECT

public:
    explicit TFrmNew(QWidget* parent = nullptr);

    // "見積書" .. "件名一覧表"; the first chosen at start.
    RadioGroup* RGrp1 = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    // The report kind 1-6 chosen.
    int ReportKind() const { return RGrp1->ItemIndex() + 1; }
};

}  // namespace layouteditor
