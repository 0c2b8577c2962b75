// The progress dialog of a report run: the page being drawn, the printer, and a cancel button.
#pragma once

#include <QDialog>
#include <QString>

#include "platform/ui/runprogress.h"
#include "printing/reportprogress.h"

class QLabel;
class QPushButton;

namespace printing {

class TFrmQr0;

// "印刷中...": which page a run is drawing and on which printer, with "ｷｬﾝｾﾙ". 328 x 89, centred on
// the screen.
class TFrmPMsg : public QDialog {
    Q_OBJECT

public:
    explicit TFrmPMsg(QWidget* parent = nullptr);

    QLabel* LMsg1;
    QLabel* LName;
    QLabel* LPrt;
    QPushButton* Button1;

    // LPrt names the current printer; the dialog shows page 1.
    void FormCreate();
    // "現在 " + n + " ﾍﾟｰｼﾞを処理中です。"
    void ShowPage(int n);
};

// The progress dialog the print dialogs show during a run, linked to the run's report form: its
// cancel button cancels the run (and a printer's job at once), and Enter or Space do the same while
// the run checks for them. It blocks input to the program's other windows while it is shown.
class TFrmPMsg2 final : public TFrmPMsg, public ReportProgress {
    Q_OBJECT

public:
    explicit TFrmPMsg2(QWidget* parent = nullptr);

    // The report form whose run the dialog serves; null until the print dialog links it.
    TFrmQr0* Report = nullptr;

    // A printer job running is aborted, the linked form's Tag becomes kRunCancelled, pending
    // events are processed.
    void Button1Click();
    // The dialog may be closed; nothing else happens.
    void FormClose();

    void ShowPage(int PageNo) override;
    // After the name of the run in LName: "12 / 500 ﾌｧｲﾙ", "120 / 5000 行".
    void ShowCount(std::size_t done, std::size_t total, std::string_view unit) override;
    bool CancelKeyPressed() override;
    void Dismiss() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool cancelKey_ = false;
    // LName as the print dialog set it, before the first count joined it.
    QString runName_;
    bool counting_ = false;
    ui::ProgressCount count_;
};

}  // namespace printing
