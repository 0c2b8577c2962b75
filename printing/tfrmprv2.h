// The print preview: the pages of a preview run one at a time, zoomed and paged, and sent to print.
#pragma once

#include <QDialog>
#include <QWidget>

#include "platform/print/previewstore.h"
#include "printing/previewzoom.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace printing {

// The page of the preview: its recorded drawing replayed at the size the widget has.
class PreviewImage final : public QWidget {
    Q_OBJECT

public:
    explicit PreviewImage(QWidget* parent) : QWidget(parent) {}
    void SetPage(const print::RecordedPage& page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    print::RecordedPage page_;
};

// "印刷ﾌﾟﾚﾋﾟｭｰ", maximised: the pages of one preview run. Ends with kPrintFromPreview when the user
// chose to print the report.
class TFrmPrv2 final : public QDialog {
    Q_OBJECT

public:
    // The run's pages; `pages` outlives the window and holds at least one page.
    explicit TFrmPrv2(const print::PreviewStore& pages, QWidget* parent = nullptr);

    QFrame* Panel1;
    QToolButton* BtnFit;
    QToolButton* BtnOrg;
    QToolButton* BtnHaba;
    QToolButton* SpeedButton1;
    QToolButton* BtnPrev;
    QToolButton* BtnNext;
    QToolButton* SpeedButton2;
    QLabel* Label1;
    QPushButton* BtnPrt;
    QPushButton* Button1;
    QScrollArea* ScrollBox1;
    QFrame* ShBack;
    QFrame* Panel2;
    PreviewImage* Image1;

    void FormCreate();
    // Lets go of the page shown.
    void FormClose();
    // Shows the current page at the zoom: sizes, place, scroll position and page label.
    void FormShow();
    void FormResize();
    void BtnFitClick();
    void BtnOrgClick();
    void BtnHabaClick();
    void SpeedButton1Click();
    void BtnPrevClick();
    void BtnNextClick();
    void SpeedButton2Click();
    void BtnPrtClick();
    // One turn of the wheel scrolls 24 pixels.
    void MouseWheel(bool Down);

    int CurrentPage() const { return currentPage_; }
    int PageCount() const { return pages_.pageCount(); }
    int Zoom() const { return zoom_; }
    PreviewZoomMode ZoomMode() const { return zoomMode_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PreviewWindow Window() const;
    void ReadPage(int index);

    const print::PreviewStore& pages_;
    QWidget* sheetHolder_ = nullptr;
    print::RecordedPage page_;
    int currentPage_ = 1;
    int zoom_ = 100;
    int pageWidth100_ = 0;
    PreviewZoomMode zoomMode_ = PreviewZoomMode::Width;
};

// Shows the pages of a preview run in the preview window, modally; returns its result.
int ShowPreviewWindow(const print::PreviewStore& pages, QWidget* parent = nullptr);

}  // namespace printing
