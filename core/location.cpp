#include "core/location.h"

#include <cctype>
#include <utility>
#include <vector>

#include "platform/db/errors.h"
#include "platform/db/location.h"
#include "platform/text/ascii.h"
#include "platform/text/hex.h"

namespace core {

namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    return text;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::size_t schemeLength(std::string_view location) {
    for (std::string_view scheme : kSchemes) {
        if (startsWithNoCase(location, scheme)) {
            return scheme.size();
        }
    }
    return 0;
}

// Percent-decoding as libpq does it; nullopt for a broken escape.
std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int hi = text::hexDigitValue(text[i + 1]);
        const int lo = text::hexDigitValue(text[i + 2]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string encoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// An address split into its raw (still encoded) pieces.
struct RawAddress {
    std::string_view scheme;
    std::string_view userInfo;  // before '@', may hold ":password"
    bool hasUserInfo = false;
    std::string_view hostPort;
    std::string_view path;  // after the first '/', without '?'
    std::vector<std::pair<std::string_view, std::string_view>> query;
};

std::optional<RawAddress> split(std::string_view address) {
    const std::size_t schemeEnd = schemeLength(address);
    if (schemeEnd == 0) {
        return std::nullopt;
    }
    RawAddress raw;
    raw.scheme = address.substr(0, schemeEnd);
    std::string_view rest = address.substr(schemeEnd);
    std::string_view queryText;
    if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
        queryText = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    std::string_view authority = rest;
    if (const std::size_t slash = rest.find('/'); slash != std::string_view::npos) {
        authority = rest.substr(0, slash);
        raw.path = rest.substr(slash + 1);
    }
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        raw.userInfo = authority.substr(0, at);
        raw.hasUserInfo = true;
        authority = authority.substr(at + 1);
    }
    raw.hostPort = authority;
    while (!queryText.empty()) {
        const std::size_t amp = queryText.find('&');
        const std::string_view pair = queryText.substr(0, amp);
        const std::size_t eq = pair.find('=');
        raw.query.emplace_back(pair.substr(0, eq),
                               eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (amp == std::string_view::npos) {
            break;
        }
        queryText.remove_prefix(amp + 1);
    }
    return raw;
}

std::string joined(const RawAddress& raw) {
    std::string out(raw.scheme);
    if (raw.hasUserInfo) {
        out += std::string(raw.userInfo) + "@";
    }
    out += raw.hostPort;
    if (!raw.path.empty()) {
        out += "/" + std::string(raw.path);
    }
    char separator = '?';
    for (const auto& [key, value] : raw.query) {
        out += separator;
        out += std::string(key) + "=" + std::string(value);
        separator = '&';
    }
    return out;
}

}  // namespace

bool IsServerLocation(std::string_view location) {
    return db::isServerLocation(trimmed(location));
}

std::string ShownLocation(std::string_view location) {
    if (!IsServerLocation(location)) {
        return std::string(location);
    }
    return db::displayLocation(trimmed(location));
}

bool IsCreateRefused(const std::exception& error) {
    return dynamic_cast<const db::NotPermitted*>(&error) != nullptr;
}

std::string LocationForSettings(std::string_view text) {
    if (IsServerLocation(text)) {
        return std::string(trimmed(text));
    }
    std::string folder(text);
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder.empty()) {
        // Only separators: the root was typed on purpose.
        return text.empty() ? std::string() : std::string("/");
    }
    return folder + "/";
}

std::string AbsoluteLocation(const std::filesystem::path& programFolder, std::string_view location) {
    if (location.empty() || IsServerLocation(location)) {
        return std::string(trimmed(location));
    }
    std::filesystem::path p{std::string(location)};
    if (p.is_relative()) {
        p = programFolder / p;
    }
    return LocationForSettings(p.lexically_normal().string());
}

std::optional<ServerAddress> ParseServerAddress(std::string_view address) {
    const auto raw = split(trimmed(address));
    if (!raw) {
        return std::nullopt;
    }
    ServerAddress parts;
    const auto take = [](std::string_view text, std::string& into) {
        const auto value = decoded(text);
        if (value) {
            into = *value;
        }
        return value.has_value();
    };
    if (raw->hasUserInfo && !take(raw->userInfo.substr(0, raw->userInfo.find(':')), parts.user)) {
        return std::nullopt;
    }
    std::string_view host = raw->hostPort;
    if (const std::size_t colon = host.rfind(':');
        colon != std::string_view::npos && host.find(']') == std::string_view::npos) {
        if (!take(host.substr(colon + 1), parts.port)) {
            return std::nullopt;
        }
        host = host.substr(0, colon);
    }
    if (!take(host, parts.host) || !take(raw->path, parts.database)) {
        return std::nullopt;
    }
    for (const auto& [key, value] : raw->query) {
        std::string text;
        if (!take(value, text)) {
            return std::nullopt;
        }
        if (key == "host") {
            parts.host = text;
        } else if (key == "port") {
            parts.port = text;
        } else if (key == "dbname") {
            parts.database = text;
        } else if (key == "user") {
            parts.user = text;
        } else if (key == "schema") {
            parts.schema = text;
        } else if (key == "sslmode") {
            parts.sslmode = text;
        } else if (decoded(key) != "password") {
            parts.options += (parts.options.empty() ? "" : "&") + std::string(key) + "=" + std::string(value);
        }
    }
    return parts;
}

std::string ComposeServerAddress(const ServerAddress& parts) {
    std::string out = "postgresql://";
    if (!parts.user.empty()) {
        out += encoded(parts.user) + "@";
    }
    const bool socketFolder = parts.host.starts_with('/');
    if (!socketFolder) {
        out += encoded(parts.host);
        if (!parts.port.empty()) {
            out += ":" + encoded(parts.port);
        }
    }
    out += "/" + encoded(parts.database);
    std::vector<std::string> options;
    if (socketFolder) {
        options.push_back("host=" + encoded(parts.host));
        if (!parts.port.empty()) {
            options.push_back("port=" + encoded(parts.port));
        }
    }
    if (!parts.schema.empty()) {
        options.push_back("schema=" + encoded(parts.schema));
    }
    if (!parts.sslmode.empty()) {
        options.push_back("sslmode=" + encoded(parts.sslmode));
    }
    if (!parts.options.empty()) {
        options.push_back(parts.options);
    }
    char separator = '?';
    for (const std::string& option : options) {
        out += separator + option;
        separator = '&';
    }
    return out;
}

std::optional<std::string> ServerAddressRefusal(std::string_view text) {
    const auto raw = split(trimmed(text));
    if (!raw) {
        return "\r\nｻｰﾊﾞｰのｱﾄﾞﾚｽは postgresql:// で始めてください。\r\n" + ShownLocation(text);
    }
    bool password = raw->hasUserInfo && raw->userInfo.find(':') != std::string_view::npos;
    for (const auto& option : raw->query) {
        // The client library decodes an option's name too: "pass%77ord" is a password.
        password = password || decoded(option.first) == "password";
    }
    if (password) {
        return std::string(
            "\r\nｻｰﾊﾞｰのｱﾄﾞﾚｽにﾊﾟｽﾜｰﾄﾞは書けません。"
            "\r\nﾊﾟｽﾜｰﾄﾞは各ﾕｰｻﾞｰのﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ (~/.pgpass) に書いてください。");
    }
    const auto parts = ParseServerAddress(text);
    if (!parts) {
        return "\r\nｻｰﾊﾞｰのｱﾄﾞﾚｽを読めません。\r\n" + std::string(trimmed(text));
    }
    if (parts->database.empty()) {
        return "\r\nｻｰﾊﾞｰのｱﾄﾞﾚｽにﾃﾞｰﾀﾍﾞｰｽ名がありません。\r\n" + std::string(trimmed(text));
    }
    return std::nullopt;
}

std::string AddressSchema(std::string_view address) {
    const auto parts = ParseServerAddress(address);
    return parts ? parts->schema : std::string();
}

std::string AddressWithSchema(std::string_view address, std::string_view schema) {
    auto raw = split(trimmed(address));
    if (!raw) {
        return std::string(address);
    }
    const std::string value = encoded(schema);
    std::erase_if(raw->query, [](const auto& option) { return option.first == "schema"; });
    if (!schema.empty()) {
        raw->query.emplace_back("schema", value);
    }
    return joined(*raw);
}

std::string MasterLocationFailure(std::string_view location, std::string_view reason) {
    std::string why(reason);
    while (why.starts_with("\r\n")) {
        why.erase(0, 2);
    }
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) {
        why.pop_back();
    }
    return "\r\nﾏｽﾀの場所を開けません。\r\n" + ShownLocation(location) + "\r\n" + why;
}

}  // namespace core
