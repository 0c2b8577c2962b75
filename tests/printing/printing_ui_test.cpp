/*
 * Drives the printer set-up, preview and progress windows through clicks, wheel turns and key
 * events and checks what they show. The preview tests read blank A4 pages that the fixture writes
 * to a store in a temporary directory. A modal window blocks the call that opens it, so tests of
 * such windows arm a timer first, which finds the window from inside its event loop, reads it and
 * closes it. The last test joins the parts: a report run writes its pages, shows them in the
 * preview and removes them afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <filesystem>
#include <memory>

#include "platform/print/previewstore.h"
#include "printing/printersetup.h"
#include "printing/printrange.h"
#include "printing/tfrmpmsg.h"
#include "printing/tfrmprv2.h"
#include "printing/tfrmqr0.h"
#include "tests/printing/runfakes.h"
#include "tests/support/application.h"
#include "tests/support/tempdir.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt's fontconfig font engine keeps the fallback-font patterns it matched for Japanese text and
// never frees them; the leak checker is told to ignore allocations made inside fontconfig only.
// Weak, so that another test file of this executable may define the same list.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

using printing::TFrmPrv2;

class PrintingWindows : public ::testing::Test {
protected:
    PrintingWindows() { testsupport::EnsureApplication("test_printing_ui"); }

    // A store of `count` A4 pages at the preview's resolution.
    std::unique_ptr<print::PreviewStore> pages(int count) {
        auto store = std::make_unique<print::PreviewStore>(dir_.path() / "preview");
        print::PreviewSink sink(*store, printing::kPreviewDpi);
        sink.begin({});
        // begin already supplies page 1, so pages(5) calls newPage four times and pages(1) not at
        // all.
        for (int p = 2; p <= count; ++p) {
            sink.newPage();
        }
        sink.finish();
        return store;
    }

    static QString label(const TFrmPrv2& w) { return w.Label1->text(); }

    // Holds the page files; a test's own stores and windows are destroyed before this fixture
    // member, so the directory outlasts them.
    TempDir dir_;
};

// ﾌﾟﾘﾝﾀ設定 sets up and prints nothing: it is titled so, its default button, the one Enter presses,
// is OK, not 印刷; Esc leaves the printer as it was.
TEST_F(PrintingWindows, PrinterSetupsDefaultButtonIsNotPrint) {
    // Two placeholder texts tell the failures apart: this one stays if no dialog was ever seen,
    // the other if a dialog had no default button.
    QString defaultText = "(no dialog)";
    QString title;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        // Keep polling until the dialog is on screen: Qt may pick a default button only when a
        // dialog is shown, so an earlier look could miss it.
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        watcher.stop();
        title = dialog->windowTitle();
        defaultText = "(no default button)";
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->isDefault()) {
                defaultText = button->text();
            }
        }
        // Ends the dialog as Esc would, which lets the blocked PrinterSetup call return false.
        dialog->reject();
    });
    // Must start before PrinterSetup, which does not return until the dialog is closed.
    watcher.start();
    printing::PrintRangeSettings range;
    EXPECT_FALSE(printing::PrinterSetup(nullptr, range));
    EXPECT_EQ(defaultText.toStdString(), "OK");
    EXPECT_EQ(title.toStdString(), "ﾌﾟﾘﾝﾀ設定");
}

TEST_F(PrintingWindows, PreviewPagesThroughAStore) {
    const auto five = pages(5);
    TFrmPrv2 w(*five);
    w.resize(1000, 700);
    w.show();
    EXPECT_EQ(QStringLiteral("ﾍﾟｰｼﾞ: 1/5"), label(w));
    w.BtnNext->click();
    EXPECT_EQ(QStringLiteral("ﾍﾟｰｼﾞ: 2/5"), label(w));
    w.SpeedButton2->click();
    EXPECT_EQ(5, w.CurrentPage());
    // Next on the last page stays there, as Prev does on page 1 below.
    w.BtnNext->click();
    EXPECT_EQ(5, w.CurrentPage());
    w.BtnPrev->click();
    EXPECT_EQ(QStringLiteral("ﾍﾟｰｼﾞ: 4/5"), label(w));
    w.SpeedButton1->click();
    EXPECT_EQ(1, w.CurrentPage());
    w.BtnPrev->click();
    EXPECT_EQ(1, w.CurrentPage());

    const auto one = pages(1);
    TFrmPrv2 single(*one);
    single.show();
    // With one page, first and last coincide, so each of the four buttons must leave the label
    // unchanged.
    for (QToolButton* b : {single.BtnNext, single.BtnPrev, single.SpeedButton1, single.SpeedButton2}) {
        b->click();
        EXPECT_EQ(QStringLiteral("ﾍﾟｰｼﾞ: 1/1"), label(single));
    }
}

TEST_F(PrintingWindows, PreviewZoomButtonsAndTheLastPageSwitchTo100) {
    const auto three = pages(3);
    TFrmPrv2 w(*three);
    w.resize(1000, 700);
    w.show();
    // Opens at the window's width.
    EXPECT_EQ(printing::PreviewZoomMode::Width, w.ZoomMode());
    // The expected zoom leaves 68 pixels of the window's width free: (1000 - 68) / 794 is about
    // 117 %.
    EXPECT_EQ(printing::WidthZoom({1000, 700, w.Panel1->height()}, 794), w.Zoom());
    EXPECT_EQ(30, w.Panel2->x());
    w.BtnOrg->click();
    // At 100 % the page is the sheet's size at screen resolution.
    EXPECT_EQ(QSize(794, 1123), w.Panel2->size());
    EXPECT_EQ(QSize(794, 1123), w.Image1->size());
    // The shadow has the page's size and lies 2 pixels right of and below it, so it has to follow
    // each change of zoom.
    EXPECT_EQ(w.Panel2->geometry().translated(2, 2), w.ShBack->geometry());
    w.BtnFit->click();
    EXPECT_EQ(printing::PreviewZoomMode::Fit, w.ZoomMode());
    EXPECT_LE(w.Panel2->height(), 700 - w.Panel1->height());

    // The last page keeps the zoom but a resize then shows it at 100 %.
    const int fitZoom = w.Zoom();
    // Only the mode changes here; the zoom is worked out again when the window is next laid out,
    // which the resize below forces.
    w.SpeedButton2->click();
    EXPECT_EQ(fitZoom, w.Zoom());
    w.resize(1100, 720);
    EXPECT_EQ(100, w.Zoom());
    EXPECT_EQ(QSize(794, 1123), w.Panel2->size());
}

TEST_F(PrintingWindows, TheWheelScrollsTheStoreWithinItsRange) {
    const auto one = pages(1);
    TFrmPrv2 w(*one);
    w.resize(900, 600);
    w.show();
    w.BtnOrg->click();
    QScrollBar* bar = w.ScrollBox1->verticalScrollBar();
    // Leaves room for two steps of 24 pixels, so that the stop at the maximum cannot hide a wrong
    // step size.
    ASSERT_GT(bar->maximum(), 48);
    auto turn = [&](int delta) {
        // An angle delta of 120 is one notch of a wheel, and a negative one scrolls down. The
        // event goes to the viewport, where Qt delivers real wheel events.
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.ScrollBox1->viewport(), &wheel);
    };
    turn(-120);
    EXPECT_EQ(24, bar->value());
    // The first turn goes from 24 back to 0; the second would reach -24 and is held at 0.
    turn(120);
    turn(120);
    EXPECT_EQ(0, bar->value());
    // 200 notches ask for 4,800 pixels, far more than a page 1,123 pixels high can scroll, so the
    // bar must stop at its maximum.
    for (int i = 0; i < 200; ++i) {
        turn(-120);
    }
    EXPECT_EQ(bar->maximum(), bar->value());
}

TEST_F(PrintingWindows, PreviewEndsWithPrintOrCancel) {
    const auto one = pages(1);
    {
        TFrmPrv2 w(*one);
        // open returns at once, unlike exec, so the test can click the button itself and then read
        // the result.
        w.open();
        w.BtnPrt->click();
        EXPECT_EQ(printing::kPrintFromPreview, w.result());
    }
    {
        TFrmPrv2 w(*one);
        w.open();
        w.Button1->click();
        EXPECT_EQ(QDialog::Rejected, w.result());
    }
    {
        TFrmPrv2 w(*one);
        w.open();
        w.close();
        EXPECT_EQ(QDialog::Rejected, w.result());
    }
}

TEST_F(PrintingWindows, ProgressDialogShowsThePageAndCancels) {
    printing::TFrmPMsg plain;
    EXPECT_EQ(QStringLiteral("印刷中..."), plain.windowTitle());
    EXPECT_EQ(QSize(328, 89), plain.size());
    plain.ShowPage(12);
    EXPECT_EQ(QStringLiteral("現在 12 ﾍﾟｰｼﾞを処理中です。"), plain.LMsg1->text());
    EXPECT_EQ(QStringLiteral("ｷｬﾝｾﾙ"), plain.Button1->text());

    // The cancel button of a printer run: the job is aborted and the run stops.
    printing_test::A4Printer printer;
    print::RecordingSink sink(600, {4961, 7016});
    printing::TFrmQr0 form;
    form.Printer = &printer;
    // The form takes ownership of the sink it is given; a wrapper around the local one keeps the
    // recorded calls readable here.
    form.MakePrinterSink = [&] { return std::make_unique<printing_test::SharedSink>(sink); };
    printing::TFrmPMsg2 dialog;
    EXPECT_EQ(QStringLiteral("FrmPMsg2"), dialog.windowTitle());
    // The links go both ways: the dialog's button cancels the form through Report, and the form
    // reaches the dialog through Progress. Both must be set before the run begins.
    dialog.Report = &form;
    form.Progress = &dialog;
    form.BeginRun();
    dialog.show();
    dialog.Button1->click();
    EXPECT_EQ(printing::kRunCancelled, form.Tag);
    // Checked before EndRun: the click itself aborts the job, without waiting for the next cancel
    // check.
    EXPECT_EQ("abort", sink.calls().back());
    EXPECT_TRUE(form.CancelCheck());
    form.EndRun();
    EXPECT_FALSE(form.Running());

    // Enter or Space on the dialog cancel a run at its next check; other keys do not.
    printing::TFrmQr0 preview;
    preview.PreviewMode = true;
    preview.Progress = &dialog;
    dialog.Report = &preview;
    for (const auto& [key, cancels] : {std::pair{Qt::Key_A, false}, std::pair{Qt::Key_Space, true},
                                       std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
        // Cleared for each key, or the cancel left by Space could be mistaken for the effect of a
        // later key.
        preview.Tag = 0;
        // Posted, not sent, so the key waits in the queue until CancelCheck handles it, as during
        // a real run. The queue takes ownership of the event, hence the new.
        QCoreApplication::postEvent(&dialog, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        EXPECT_EQ(cancels, preview.CancelCheck()) << key;
    }
    EXPECT_TRUE(dialog.isVisible()) << "Escape leaves the run its dialog";
}

TEST_F(PrintingWindows, AThreePageRunShownInThePreviewAndClosed) {
    printing_test::A4Printer printer;
    printing::TFrmQr0 form;
    form.Printer = &printer;
    form.PreviewMode = true;
    form.PreviewRoot = (dir_.path() / "runs").string();
    auto& label = form.Add<printables::TZEQRLabel>("LPr1100", &form.QRBand1);
    printables::TZEPrintableSize size;
    size.SetDimension(printables::TZEPrintableSize::kWidth, 600);
    size.SetDimension(printables::TZEPrintableSize::kHeight, 60);
    label.SetSize(size);
    form.ShowPreview = [](const print::PreviewStore& pages) { return printing::ShowPreviewWindow(pages); };

    std::vector<QString> seen;
    // Tries again every 10 ms until the preview is the active modal window. The timer's copy still
    // refers to this variable and to seen, so both must stay in scope until the run has ended.
    std::function<void()> drive = [&] {
        auto* w = qobject_cast<TFrmPrv2*>(QApplication::activeModalWidget());
        if (w == nullptr) {
            QTimer::singleShot(10, drive);
            return;
        }
        seen.push_back(w->windowTitle());
        seen.push_back(w->Label1->text());
        w->BtnNext->click();
        w->BtnNext->click();
        seen.push_back(w->Label1->text());
        w->Button1->click();
    };
    // Armed before the run, because the thread is inside the preview's event loop once the window
    // opens.
    QTimer::singleShot(0, drive);

    form.BeginRun();
    for (int page = 1; page <= 3; ++page) {
        // BeginRun opens the first page, so only pages 2 and 3 need StartNextPage.
        if (page > 1) {
            form.StartNextPage();
        }
        label.SetCaption("ページ" + std::to_string(page));
        form.PrintBand(form.QRBand1, 1, 100, 1);
        form.EndPage();
    }
    form.EndRun();

    EXPECT_EQ((std::vector<QString>{QStringLiteral("印刷ﾌﾟﾚﾋﾟｭｰ"), QStringLiteral("ﾍﾟｰｼﾞ: 1/3"),
                                    QStringLiteral("ﾍﾟｰｼﾞ: 3/3")}),
              seen);
    // Leaving the preview by its cancel button does not mark the run as cancelled.
    EXPECT_EQ(0, form.Tag);
    EXPECT_TRUE(std::filesystem::is_empty(form.PreviewRoot)) << "the run's pages are removed";
}

}  // namespace
