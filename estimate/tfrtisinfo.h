// Edits the customer's postal code, addresses and telephone numbers on the estimate header
// (提出先　情報).
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace ui {
class DataSource;
}

namespace estimate {

class CoverEdit;

// "提出先　情報": the customer's names as labels and five fields of the header row, edited directly
// through the window's header data source. There is no cancel: what is typed stays in the row,
// whichever way the dialog closes; the window's edit cycle posts it.
class TFrTisInfo : public QDialog {
    Q_OBJECT

public:
    TFrTisInfo(ui::DataSource* header, QWidget* parent = nullptr);

    QLabel *LbMei1 = nullptr, *LbMei2 = nullptr;
    CoverEdit *DbYubin = nullptr, *DbAdd1 = nullptr, *DbAdd2 = nullptr, *DbTel1 = nullptr, *DbTel2 = nullptr;
    QPushButton* Button1 = nullptr;  // "OK"

    // Writes an entered field's guidance into panel 0 of the main window's status bar.
    std::function<void(const QString&)> showGuidance;

    void Button1Click();

    void done(int result) override;
};

}  // namespace estimate
