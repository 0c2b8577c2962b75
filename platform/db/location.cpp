#include "platform/db/location.h"

#include <vector>

#include "platform/db/errors.h"
#include "platform/text/ascii.h"
#include "platform/text/hex.h"

namespace db {
namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && text::equalsNoCase(s.substr(0, prefix.size()), prefix);
}

std::string percentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = text::hexDigitValue(s[i + 1]), lo = text::hexDigitValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

struct Parts {
    std::string scheme;  // "postgresql://"
    std::string user;    // without a password
    bool password = false;
    std::string rest;                                          // host, port and path
    std::vector<std::pair<std::string, std::string>> options;  // raw name, raw value
};

Parts split(std::string_view uri) {
    Parts p;
    std::size_t schemeEnd = uri.find("://");
    p.scheme = std::string(uri.substr(0, schemeEnd + 3));
    std::string_view body = uri.substr(schemeEnd + 3);
    std::string_view query;
    if (std::size_t q = body.find('?'); q != std::string_view::npos) {
        query = body.substr(q + 1);
        body = body.substr(0, q);
    }
    std::size_t slash = body.find('/');
    std::size_t at = body.rfind('@', slash == std::string_view::npos ? std::string_view::npos : slash);
    if (at != std::string_view::npos) {
        std::string_view userinfo = body.substr(0, at);
        std::size_t colon = userinfo.find(':');
        p.password = colon != std::string_view::npos;
        p.user = std::string(userinfo.substr(0, colon));
        body = body.substr(at + 1);
    }
    p.rest = std::string(body);
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view item = query.substr(0, amp);
        std::size_t eq = item.find('=');
        p.options.emplace_back(std::string(item.substr(0, eq)), eq == std::string_view::npos
                                                                    ? std::string()
                                                                    : std::string(item.substr(eq + 1)));
        if (amp == std::string_view::npos)
            break;
        query = query.substr(amp + 1);
    }
    return p;
}

// The client library decodes an option's name as it decodes its value ("pass%77ord" is a password).
bool isOption(std::string_view rawName, std::string_view name) {
    return text::equalsNoCase(percentDecode(rawName), name);
}

std::string join(const Parts& p, bool withSchema) {
    std::string s = p.scheme;
    if (!p.user.empty())
        s += p.user + "@";
    s += p.rest;
    char sep = '?';
    for (const auto& [name, value] : p.options) {
        if (!withSchema && isOption(name, "schema"))
            continue;
        if (isOption(name, "password"))
            continue;
        s += sep + name + "=" + value;
        sep = '&';
    }
    return s;
}

}  // namespace

bool isServerLocation(std::string_view location) {
    return startsWithNoCase(location, "postgresql://") || startsWithNoCase(location, "postgres://");
}

std::string displayLocation(std::string_view location) {
    if (!isServerLocation(location))
        return std::string(location);
    return join(split(location), true);
}

ServerAddress parseServerAddress(std::string_view location) {
    Parts p = split(location);
    bool password = p.password;
    ServerAddress a;
    a.schema = "public";
    for (const auto& [name, value] : p.options) {
        if (isOption(name, "password"))
            password = true;
        if (isOption(name, "schema"))
            a.schema = percentDecode(value);
    }
    a.display = join(p, true);
    if (password)
        throw Error("接続先にパスワードを書くことはできません (パスワードファイルなどを使ってください): " +
                    a.display);
    bool ok =
        !a.schema.empty() && a.schema.size() <= 58;  // its notification channel "zolt_<schema>" is a name too
    for (char c : a.schema)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"')
            ok = false;
    if (!ok || text::lowerAscii(a.schema).starts_with("pg_"))
        throw Error("スキーマの名前が不正です: " + a.display);
    a.uri = join(p, false);
    return a;
}

}  // namespace db
