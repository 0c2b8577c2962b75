/*
 * Diverts Qt's process-wide message handler to the live object, which stores warnings and hands
 * other message types to the previously installed handler.
 */
#include "tests/support/loggedwarnings.h"

#include <QString>
#include <algorithm>

namespace testsupport {
namespace {

// Qt's handler is a plain function without a user pointer, so collect() finds its object here;
// that allows one live instance at a time.
LoggedWarnings* current = nullptr;

}  // namespace

LoggedWarnings::LoggedWarnings() : previous_(qInstallMessageHandler(&LoggedWarnings::collect)) {
    current = this;
}

LoggedWarnings::~LoggedWarnings() {
    qInstallMessageHandler(previous_);
    current = nullptr;
}

bool LoggedWarnings::contains(const std::string& part) const {
    return std::any_of(messages_.begin(), messages_.end(),
                       [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

void LoggedWarnings::collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (current != nullptr && type == QtWarningMsg) {
        current->messages_.push_back(message.toStdString());
    } else if (current != nullptr && current->previous_ != nullptr) {
        current->previous_(type, context, message);
    }
}

}  // namespace testsupport
