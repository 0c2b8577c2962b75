/*
 * Catches what event handlers throw and turns it into a log entry, a message box or silence.
 * notify wraps each dispatch and hands the caught exception to handleException, at once or through
 * the event queue. handleException rethrows it to sort it by type, asking the registered handlers
 * first and the message table second. logSecondaryError stands apart from this path and writes
 * only to the logs.
 */
#include "platform/ui/application.h"

#include <QFile>
#include <QIcon>
#include <QSize>
#include <cstdio>
#include <string>
#include <typeinfo>

#include "platform/os/supportlog.h"
#include "platform/ui/abort.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/messagedialogs.h"

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    installMessageDialogs();
}

void Application::setUpProgram(std::string_view program) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/zolt6/%1-%2.png")
                                 .arg(QString::fromUtf8(program.data(), program.size()))
                                 .arg(size);
        if (QFile::exists(file)) {
            icon.addFile(file, QSize(size, size));
        }
    }
    if (!icon.isNull()) {
        setWindowIcon(icon);
    }
    // The desktop matches the windows to the menu entry of that name (zolt6-ze80.desktop).
    setDesktopFileName(QStringLiteral("zolt6-") + QString::fromUtf8(program.data(), program.size()));
    try {
        os::startSupportLog(program);
    } catch (const std::exception& e) {
        // The precision argument bounds the print, since a string_view need not end in a null
        // character.
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), e.what());
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Shares ownership of the exception, so it outlives this catch block until the queued call
        // has run.
        const std::exception_ptr error = std::current_exception();
        switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::FocusAboutToChange:
            case QEvent::Paint:
                // A box run now would run inside the focus change or paint, whose widgets may go
                // while it is open: it is shown once that event is over.
                QMetaObject::invokeMethod(
                    this, [this, error] { handleException(error); }, Qt::QueuedConnection);
                break;
            default:
                handleException(error);
                break;
        }
        return false;
    }
}

// The pointer must not be null, as rethrow_exception requires.
void Application::handleException(std::exception_ptr error) const {
    std::string text;
    try {
        std::rethrow_exception(error);
    } catch (const Abort&) {
        return;
    } catch (const std::exception& e) {
        // Handlers are asked in order of registration; the first to return true ends the matter,
        // with no log entry or box from here.
        for (const auto& handler : handlers_) {
            try {
                if (handler(e)) {
                    return;
                }
            } catch (...) {
                // A handler that throws counts as not having dealt with the error: its own
                // exception is logged and the original goes on to the next handler.
                logSecondaryError("exception handler");
            }
        }
        // The log keeps the type and original text even when the box shows a mapped message.
        os::supportLog("例外", std::string(typeid(e).name()) + ": " + e.what());
        text = e.what();
        for (const auto& mapped : messages_) {
            // The first match wins, so a derived type must be registered before its base to get
            // its own message.
            if (mapped.matches(e)) {
                text = mapped.message;
                break;
            }
        }
    } catch (...) {
        // Not an error type of ours or of the library; still reported rather than ending the
        // program.
        os::supportLog("例外", "型の分からない例外");
        text = "予期しないエラーが発生しました";
    }
    messageBox(Message{"\r\n" + text, {}, MessageKind::Error, Buttons::Ok, true});
}

void logSecondaryError(std::string_view context) noexcept {
    // Copied to gain the terminating null that "%s" needs.
    const QByteArray where(context.data(), static_cast<qsizetype>(context.size()));
    try {
        // Rethrows the exception being handled to learn its type; with none active, this would end
        // the program.
        throw;
    } catch (const std::exception& e) {
        qWarning("%s: %s", where.constData(), e.what());
        os::supportLog("付随するエラー", std::string(context) + ": " + e.what());
    } catch (...) {
        qWarning("%s: an error of unknown type", where.constData());
        os::supportLog("付随するエラー", std::string(context) + ": 型の分からない例外");
    }
}

}  // namespace ui
