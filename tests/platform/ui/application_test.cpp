#include "platform/ui/application.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/abort.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/focuswatch.h"
#include "tests/support/loggedwarnings.h"
#include "uitest.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// One application object for the whole test program, on the offscreen platform.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<testsupport::FocusWatching<ui::Application>>(argc, argv);
        app->setExceptionMessage<Duplicate>("ｺｰﾄﾞ番号が重複しています");
    }
    void TearDown() override { app.reset(); }

    struct Duplicate : std::runtime_error {
        Duplicate() : std::runtime_error("UNIQUE constraint failed") {}
    };
    struct DuplicateInMaster : Duplicate {};

    static inline std::unique_ptr<ui::Application> app;

private:
    int argc = 1;
    char name[8] = "test_ui";
    char* argv[2] = {name, nullptr};
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

using Duplicate = ApplicationEnvironment::Duplicate;
using DuplicateInMaster = ApplicationEnvironment::DuplicateInMaster;

// Runs `thrower` from a timer slot inside the event loop, then one more event to show that the
// loop goes on.
bool throwFromEventLoop(const std::function<void()>& thrower) {
    bool after = false;
    QTimer::singleShot(0, thrower);
    QTimer::singleShot(0, [&] { after = true; });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return after;
}

TEST(ApplicationHandler, ShowsAnErrorAfterABeepWithCrLfBeforeItsText) {
    RecordedBoxes shown;
    EXPECT_TRUE(throwFromEventLoop([] { throw std::runtime_error("ファイルが壊れています"); }));
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].text, "\r\nファイルが壊れています");
    EXPECT_EQ(shown.boxes[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(shown.boxes[0].buttons, ui::Buttons::Ok);
    EXPECT_TRUE(shown.boxes[0].beep);
}

TEST(ApplicationHandler, AbortIsSilent) {
    RecordedBoxes shown;
    EXPECT_TRUE(throwFromEventLoop([] { throw ui::Abort(); }));
    EXPECT_TRUE(shown.boxes.empty());
}

TEST(ApplicationHandler, RegisteredTypesShowTheirOwnText) {
    RecordedBoxes shown;
    throwFromEventLoop([] { throw Duplicate(); });
    throwFromEventLoop([] { throw DuplicateInMaster(); });
    throwFromEventLoop([] { throw 42; });
    ASSERT_EQ(shown.boxes.size(), 3u);
    EXPECT_EQ(shown.boxes[0].text, "\r\nｺｰﾄﾞ番号が重複しています");
    EXPECT_EQ(shown.boxes[1].text, "\r\nｺｰﾄﾞ番号が重複しています");
    EXPECT_EQ(shown.boxes[2].text, "\r\n予期しないエラーが発生しました");
}

TEST(ApplicationHandler, CatchesErrorsOfAButtonsClickHandler) {
#if defined(__SANITIZE_ADDRESS__)
    // Qt's widget code is built without unwind cleanups, so an exception leaving a click handler
    // leaks the few bytes of the mouse event's copies and of a guard pointer to the button; the
    // leak is Qt's, not ours.
    __lsan::ScopedDisabler qtUnwindLeaks;
#endif
    RecordedBoxes shown;
    QPushButton button(QStringLiteral("OK"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        if (++clicks == 1) {
            throw std::invalid_argument("入力が不正です");
        }
        throw ui::Abort();
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);  // the button still works after the error
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].text, "\r\n入力が不正です");
}

// An error leaving a focus handler or a paint is shown once that event is over, never while it is
// being delivered (the widgets of a focus change may go while a box is open).
TEST(ApplicationHandler, ErrorsOfFocusChangesAndPaintsAreShownAfterThem) {
#if defined(__SANITIZE_ADDRESS__)
    // As for a click handler: Qt's widget code leaks its event copies when an exception leaves it.
    __lsan::ScopedDisabler qtUnwindLeaks;
#endif
    class Throwing : public QLineEdit {
    public:
        using QLineEdit::QLineEdit;

    protected:
        void focusOutEvent(QFocusEvent* event) override {
            QLineEdit::focusOutEvent(event);
            throw std::runtime_error("leaving");
        }
        void paintEvent(QPaintEvent* event) override {
            QLineEdit::paintEvent(event);
            throw std::runtime_error("painting");
        }
    };
    std::vector<std::string> shown;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new Throwing(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    std::optional<testsupport::AnsweredBoxes> answered(std::in_place, [&](const ui::Message& m) {
        shown.push_back(m.text);
        return ui::Answer::Ok;
    });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    other->setFocus();
    edit->repaint();
    QCoreApplication::processEvents();
    answered.reset();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "\r\nleaving"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "\r\npainting"), shown.end());
}

// A box asked by a control inside its own focus change or paint fails the test that answers it,
// whichever kind of box it is; the same box asked after the event passes.
TEST(AnsweredBoxes, ABoxAskedInsideAFocusChangeOrPaintFailsTheTest) {
    class Asking : public QLineEdit {
    public:
        using QLineEdit::QLineEdit;
        std::function<void()> ask;
        bool inFocusOut = false;
        bool inPaint = false;

    protected:
        void focusOutEvent(QFocusEvent* event) override {
            QLineEdit::focusOutEvent(event);
            if (inFocusOut) {
                ask();
            }
        }
        void paintEvent(QPaintEvent* event) override {
            QLineEdit::paintEvent(event);
            if (inPaint) {
                inPaint = false;
                ask();
            }
        }
    };
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new Asking(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    int asked = 0;
    testsupport::AnsweredBoxes boxes([&](const ui::Message&) {
        ++asked;
        return ui::Answer::Ok;
    });
    boxes.answerInputs([&](const ui::InputRequest&) {
        ++asked;
        return std::optional<std::string>();
    });
    boxes.answerSaveFiles([&](const ui::SaveFileRequest&) {
        ++asked;
        return std::optional<std::string>();
    });
    const std::vector<std::pair<const char*, std::function<void()>>> kinds = {
        {"message", [] { ui::messageBox("\r\n範囲外です"); }},
        {"input", [] { ui::inputBox("入力", "番号"); }},
        {"save file",
         [] {
             ui::saveFileBox({"保存", "/tmp/a.pdf", "PDFファイル (*.pdf)", "pdf"});
         }},
    };
    for (const auto& [kind, ask] : kinds) {
        SCOPED_TRACE(kind);
        edit->ask = ask;
        edit->setFocus();
        edit->inFocusOut = true;
        EXPECT_NONFATAL_FAILURE(other->setFocus(), "asked inside a focus change or paint");
        edit->inFocusOut = false;
        edit->inPaint = true;
        EXPECT_NONFATAL_FAILURE(edit->repaint(), "asked inside a focus change or paint");
        ask();  // outside any event: no failure
    }
    EXPECT_EQ(asked, 9);
}

TEST(ApplicationHandler, ReportsErrorsFromOutsideTheEventLoop) {
    RecordedBoxes shown;
    ApplicationEnvironment::app->handleException(std::make_exception_ptr(std::runtime_error("start")));
    ApplicationEnvironment::app->handleException(std::make_exception_ptr(ui::Abort()));
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].text, "\r\nstart");
}

// A second error is logged with where it happened and its own text, never shown in a box and never
// thrown on.
TEST(ApplicationHandler, SecondaryErrorsGoToTheLog) {
    RecordedBoxes shown;
    testsupport::LoggedWarnings log;
    try {
        throw std::runtime_error("disk full");
    } catch (...) {
        ui::logSecondaryError("guide layout");
    }
    try {
        throw 7;
    } catch (...) {
        ui::logSecondaryError("settings");
    }
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"guide layout: disk full", "settings: an error of unknown type"}));
    EXPECT_TRUE(shown.boxes.empty());
}

}  // namespace
