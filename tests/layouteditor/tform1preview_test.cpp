// The design window's preview and print commands, as the user starts them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "layouteditor/tform1.h"
#include "platform/print/recordingsink.h"
#include "printing/tfrmqr0.h"
#include "tests/layouteditor/tform1_test.h"
#include "tests/printing/runfakes.h"

namespace {

namespace le = layouteditor;

// One entry per run in each list, in the order of the runs.
struct Runs {
    std::vector<bool> previewMode;
    std::vector<std::string> files;
};

// Every run of the window goes to the recording printer; the preview answers `previewAnswer`.
void recordRuns(le::TForm1& form, Runs& runs, print::RecordingSink& sink, printing_test::A4Printer& printer,
                int previewAnswer) {
    // Holds references, so the recorder, sink and printer must be alive whenever a command runs.
    form.PreparePreview = [&runs, &sink, &printer, previewAnswer](le::TFrmQr2& report,
                                                                  const std::string& file) {
        runs.previewMode.push_back(report.PreviewMode);
        runs.files.push_back(file);
        report.Printer = &printer;
        // Each run gets its own wrapper, while the pages collect in the one sink that the test
        // reads afterwards.
        report.MakePrinterSink = [&sink] { return std::make_unique<printing_test::SharedSink>(sink); };
        report.ShowPreview = [previewAnswer](const print::PreviewStore& pages) {
            EXPECT_GE(pages.pageCount(), 1);
            return previewAnswer;
        };
    };
}

TEST(TForm1Preview, PrintButtonOfThePreviewPrintsOnce) {
    EditorEnvironment env;
    le::TForm1 form;
    EXPECT_TRUE(form.SpPre->isEnabled());
    EXPECT_TRUE(form.Print1->isEnabled());
    Runs runs;
    // A4 at 300 dots per inch: 210 mm gives 2480 and 297 mm gives 3508.
    print::RecordingSink sink(300, {2480, 3508});
    printing_test::A4Printer printer;
    recordRuns(form, runs, sink, printer, printing::kPrintFromPreview);

    form.SpPre->click();

    // The print answer starts a second run with PreviewMode off; only that one reaches the
    // printer.
    EXPECT_EQ(runs.previewMode, (std::vector<bool>{true, false}));
    EXPECT_EQ(sink.sheetCount(), 1);
    EXPECT_EQ(sink.calls().back(), "finish");
    // The files handed to the runs are gone afterwards and never lay in the report folder.
    for (const std::string& file : runs.files) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(file.find(form.ReportFolder), std::string::npos) << file;
    }
}

TEST(TForm1Preview, ClosedPreviewPrintsNothing) {
    EditorEnvironment env;
    le::TForm1 form;
    Runs runs;
    print::RecordingSink sink(300, {2480, 3508});
    printing_test::A4Printer printer;
    recordRuns(form, runs, sink, printer, 0);

    form.SpPre->click();

    // With the answer 0 the preview is the only run.
    EXPECT_EQ(runs.previewMode, (std::vector<bool>{true}));
    EXPECT_EQ(sink.sheetCount(), 0);
}

TEST(TForm1Preview, CancelledPrinterDialogNeitherPrintsNorPreviews) {
    EditorEnvironment env;
    le::TForm1 form;
    Runs runs;
    print::RecordingSink sink(300, {2480, 3508});
    printing_test::A4Printer printer;
    recordRuns(form, runs, sink, printer, 0);
    bool shown = false;
    // Queued before the command, because the printer dialog blocks until it is closed. The timer
    // fires inside the dialog's own event loop and rejects it there.
    QTimer::singleShot(0, [&shown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            dialog->reject();
        }
    });

    form.Print1->trigger();

    EXPECT_TRUE(shown);
    // An empty list means that PreparePreview was not even called.
    EXPECT_TRUE(runs.previewMode.empty());
    EXPECT_EQ(sink.sheetCount(), 0);
}

}  // namespace
