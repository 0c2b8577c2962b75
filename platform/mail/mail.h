#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os/programs.h"

// Handing a message to the desktop's mail program. The user adds the recipients in the mail
// program's compose window; nothing is sent from here.
namespace mail {

// "mailto:?subject=...&body=..." with subject and body percent-encoded as UTF-8 (RFC 6068): every
// byte outside the unreserved characters A-Z a-z 0-9 - . _ ~ is encoded, so a "&", "#", "?" or "="
// in the subject can neither add nor cut fields. The lines are joined with CR LF.
std::string buildMailto(std::string_view subject, const std::vector<std::string>& lines);

// Arguments for xdg-email (after the program name): the subject, then either the body (the lines
// joined with LF; xdg-email turns its line breaks into CR LF) or, when `attachment` is not empty,
// the attached file instead of a body. Empty subject or body are left out, since xdg-email refuses
// an empty option value.
std::vector<std::string> xdgEmailArguments(std::string_view subject, const std::vector<std::string>& lines,
                                           std::string_view attachment);

class MailTransport {
public:
    virtual ~MailTransport() = default;
    // True when a mail program can take a message with an attachment (xdg-email on the PATH).
    virtual bool present() const = 0;
    // Runs xdg-email with `arguments` as an argument list, never through a shell, and returns at
    // once; false when it could not be started. Its later refusal (no mail method) is told through
    // `refused`, in the event loop (os::HandOff).
    virtual bool compose(const std::vector<std::string>& arguments, os::Refused refused) = 0;
    // Opens a mailto: link with the desktop, as compose does; false when it could not be handed over.
    virtual bool openUrl(std::string_view url, os::Refused refused) = 0;
};

// The desktop's mail program through xdg-utils and Qt's desktop services.
class DesktopMail final : public MailTransport {
public:
    bool present() const override;
    bool compose(const std::vector<std::string>& arguments, os::Refused refused) override;
    bool openUrl(std::string_view url, os::Refused refused) override;
};

}  // namespace mail
