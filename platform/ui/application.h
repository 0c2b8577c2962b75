#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ui {

// The application object of every program. Its event dispatch is the one application-wide error
// handler: an exception that leaves an event handler or slot ends there. ui::Abort is swallowed
// silently; any other error is shown after a beep in an error box, "\r\n" before its text, and the
// program goes on with the next event. The error of a focus change or a paint is shown once that
// event is over.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows exceptions of type E (and types derived from it) with `message` in place of their own
    // text. The program entry registers, for example, the table layer's key violation.
    template <typename E>
    void setExceptionMessage(std::string message) {
        static_assert(std::is_base_of_v<std::exception, E>);
        messages_.push_back({[](const std::exception& e) { return dynamic_cast<const E*>(&e) != nullptr; },
                             std::move(message)});
    }

    // Reports exceptions of type E (and types derived from it) through `report` in place of the
    // error box: for an error whose box asks the user something and acts on the answer (reload a
    // row another workstation changed, say). Asked before the messages above; the handler itself
    // must not throw.
    template <typename E>
    void setExceptionHandler(std::function<void(const E&)> report) {
        static_assert(std::is_base_of_v<std::exception, E>);
        handlers_.push_back([report = std::move(report)](const std::exception& e) {
            if (const auto* typed = dynamic_cast<const E*>(&e)) {
                report(*typed);
                return true;
            }
            return false;
        });
    }

    // What a program of the suite sets up first: every window's icon, the program's own in its
    // sizes from the resources ":/zolt6/<program>-<size>.png" it was built with (unchanged when it
    // has none); the desktop entry the windows belong to, "zolt6-<program>"; and the support log
    // with its crash handler (os::startSupportLog; a log that cannot be had is said on stderr).
    void setUpProgram(std::string_view program);

    // Reports an exception as the event dispatch does; for code that runs outside the event loop
    // (start-up before exec()).
    void handleException(std::exception_ptr error) const;

private:
    struct MappedMessage {
        std::function<bool(const std::exception&)> matches;
        std::string message;
    };
    std::vector<MappedMessage> messages_;
    std::vector<std::function<bool(const std::exception&)>> handlers_;
};

// For an error that must not replace the one already on its way to the user, or that comes where
// nothing can take it (a clean-up during unwinding, a destructor): writes `context` and the text of the
// exception being handled to the program's log. Call it inside a catch handler; it never throws.
void logSecondaryError(std::string_view context) noexcept;

}  // namespace ui
