#include <gtest/gtest.h>

#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "layouteditor/tform1.h"
#include "tests/support/application.h"

namespace le = layouteditor;

namespace {

TEST(TForm1, UntitledCaptionAndExit) {
    testsupport::EnsureApplication("test_layouteditor_ui");
    le::TForm1 form;
    EXPECT_EQ(form.windowTitle().toStdString(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : 無題");
    EXPECT_EQ(std::string(le::kApplicationTitle), "ﾚﾎﾟｰﾄ ｴﾃﾞｨﾀ 6");
    EXPECT_EQ(form.File1->title().toStdString(), "ﾌｧｲﾙ");
    EXPECT_EQ(form.Exit1->text().toStdString(), "終了");
    // A fresh editor: layout 1 of an estimate, nothing modified or selected.
    EXPECT_EQ(form.State.CurrentLayout, 1);
    EXPECT_EQ(form.Layout.ReportKind, 1);
    EXPECT_FALSE(form.State.LayoutModified);
    EXPECT_TRUE(form.State.Selection.empty());

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Exit1->trigger();
    EXPECT_FALSE(form.isVisible());
}

// The built program in the program folder starts without arguments and keeps its window open until
// it is ended.
TEST(Zolrep, StartsFromTheProgramFolder) {
    const std::filesystem::path program = std::filesystem::path(ZOLT_PROGRAM_DIR) / "zolrep";
    ASSERT_TRUE(std::filesystem::is_regular_file(program)) << program;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(program.string()), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Still running after its start: the window is up and waits for the user.
    EXPECT_FALSE(process.waitForFinished(1500)) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished(5000);
}

}  // namespace
