/*
 * Turns a subject and body lines into either a mailto: link or an xdg-email argument list, and
 * hands the result to the desktop. The two builders are pure text functions; DesktopMail does the
 * process work. Arguments go to compose, a link to openUrl, and both report a failed start by
 * returning false and leave later refusals to the callback.
 */
#include "platform/mail/mail.h"

#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "platform/os/programs.h"

namespace mail {
namespace {

constexpr char kProgram[] = "xdg-email";

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendEncoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        // Unsigned, so that a byte from 0x80 up gives table positions 0 to 15: "é" is the bytes C3
        // A9 and becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
}

std::string join(const std::vector<std::string>& lines, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The separator goes between lines only, so no lines, or one empty line, give "".
        if (i > 0) {
            text += separator;
        }
        text += lines[i];
    }
    return text;
}

}  // namespace

std::string buildMailto(std::string_view subject, const std::vector<std::string>& lines) {
    std::string url = "mailto:?subject=";
    appendEncoded(url, subject);
    url += "&body=";
    appendEncoded(url, join(lines, "\r\n"));
    return url;
}

std::vector<std::string> xdgEmailArguments(std::string_view subject, const std::vector<std::string>& lines,
                                           std::string_view attachment) {
    std::vector<std::string> args{"--utf8"};
    if (!subject.empty()) {
        args.emplace_back("--subject");
        args.emplace_back(subject);
    }
    if (!attachment.empty()) {
        args.emplace_back("--attach");
        // An attachment wins over the lines: they are then dropped, not sent along.
        args.emplace_back(attachment);
    } else if (const std::string body = join(lines, "\n"); !body.empty()) {
        args.emplace_back("--body");
        args.push_back(body);
    }
    return args;
}

bool DesktopMail::present() const {
    return !QStandardPaths::findExecutable(QString::fromLatin1(kProgram)).isEmpty();
}

bool DesktopMail::compose(const std::vector<std::string>& arguments, os::Refused refused) {
    // Looked up again here rather than relying on an earlier present(), since the PATH search may
    // end differently by now.
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(kProgram));
    if (program.isEmpty()) {
        return false;
    }
    // Watched for a moment: xdg-email with no mail method ends at once with a failure, which a
    // detached start never saw. A mail program kept in the foreground runs on.
    return os::HandOff(program.toStdString(), arguments, std::move(refused));
}

bool DesktopMail::openUrl(std::string_view url, os::Refused refused) {
    // Strict parsing turns a malformed link away here, because openWithDesktop parses its text
    // tolerantly.
    const QUrl link =
        QUrl::fromEncoded(QByteArray(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    return link.isValid() && os::openWithDesktop(url, std::move(refused));
}

}  // namespace mail
