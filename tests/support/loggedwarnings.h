#pragma once

#include <QtGlobal>
#include <string>
#include <vector>

namespace testsupport {

// Collects the warnings the code under test writes to the program's log while it lives, in place of
// printing them; the handler before it comes back at its end.
class LoggedWarnings {
public:
    LoggedWarnings();
    ~LoggedWarnings();
    LoggedWarnings(const LoggedWarnings&) = delete;
    LoggedWarnings& operator=(const LoggedWarnings&) = delete;

    const std::vector<std::string>& messages() const { return messages_; }
    // True when a collected warning contains `part`.
    bool contains(const std::string& part) const;

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::vector<std::string> messages_;
    QtMessageHandler previous_;
};

}  // namespace testsupport
