#include "platform/db/location.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/db/errors.h"
#include "platform/text/ascii.h"
#include "platform/text/hex.h"

namespace db {
namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};

// The connection options the client library itself marks as secret (shown as "*" in a dialog:
// the password, the client key's password, and whatever a later version adds). "password" is one
// whatever the library says.
const std::vector<std::string>& secretKeywords() {
    static const std::vector<std::string> keywords = [] {
        std::vector<std::string> out{"password"};
        if (PQconninfoOption* defaults = PQconndefaults()) {
            for (const PQconninfoOption* o = defaults; o->keyword; ++o)
                if (o->dispchar && std::strchr(o->dispchar, '*') &&
                    std::string_view(o->keyword) != "password")
                    out.emplace_back(o->keyword);
            PQconninfoFree(defaults);
        }
        return out;
    }();
    return keywords;
}

bool isSecretKeyword(std::string_view keyword) {
    const auto& secret = secretKeywords();
    return std::find(secret.begin(), secret.end(), keyword) != secret.end();
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0)
        text.remove_suffix(1);
    return text;
}

std::size_t schemeLength(std::string_view text) {
    for (std::string_view scheme : kSchemes)
        if (text.size() >= scheme.size() && text::equalsNoCase(text.substr(0, scheme.size()), scheme))
            return scheme.size();
    return 0;
}

// Percent-decoding as the client library does it: a broken escape or a NUL is no text.
std::optional<std::string> decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = text::hexDigitValue(s[i + 1]);
        const int lo = text::hexDigitValue(s[i + 2]);
        if (hi < 0 || lo < 0 || hi * 16 + lo == 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// An address cut where the client library cuts it. The library takes everything before the first
// "@" that comes before any "/" as the user part ("user:password"), even when it holds "?" or "&";
// the options start at the first "?" after that (outside an IPv6 host's brackets).
struct Pieces {
    std::string_view userInfo;  // without the "@"
    bool hasUserInfo = false;
    std::string_view netlocAndPath;  // hosts, ports and "/dbname"
    bool hasQuery = false;
    std::vector<std::string_view> options;  // raw "name=value" items
};

Pieces cut(std::string_view body) {
    Pieces p;
    const std::size_t end = body.find_first_of("@/");
    if (end != std::string_view::npos && body[end] == '@') {
        p.userInfo = body.substr(0, end);
        p.hasUserInfo = true;
        body.remove_prefix(end + 1);
    }
    std::size_t q = 0;
    bool bracket = false;
    for (; q < body.size(); ++q) {
        if (body[q] == '[')
            bracket = true;
        else if (body[q] == ']')
            bracket = false;
        else if (body[q] == '?' && !bracket)
            break;
    }
    p.netlocAndPath = body.substr(0, q);
    if (q < body.size()) {
        p.hasQuery = true;
        std::string_view query = body.substr(q + 1);
        while (true) {
            const std::size_t amp = query.find('&');
            p.options.push_back(query.substr(0, amp));
            if (amp == std::string_view::npos)
                break;
            query.remove_prefix(amp + 1);
        }
    }
    return p;
}

// The hosts and ports of an address, "…" standing for what follows them.
std::string hostsOnly(const Pieces& p) {
    const std::size_t slash = p.netlocAndPath.find('/');
    std::string out(p.netlocAndPath.substr(0, slash));
    // A port that is no number is a user part the library did not take for one
    // ("user:pass/word@host" ends at the "/"): none of it is shown.
    for (std::size_t from = 0; from <= out.size();) {
        const std::size_t comma = std::min(out.find(',', from), out.size());
        const std::string_view host = std::string_view(out).substr(from, comma - from);
        const std::size_t colon = host.rfind(':');
        if (colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos &&
            host.substr(colon + 1).find_first_not_of("0123456789") != std::string_view::npos)
            return "…";
        from = comma + 1;
    }
    if (slash != std::string_view::npos || p.hasQuery)
        out += "/…";
    return out;
}

std::string_view optionName(std::string_view item) {
    return item.substr(0, item.find('='));
}

bool isSchemaOption(std::string_view item) {
    const auto name = decoded(optionName(item));
    return name && text::equalsNoCase(*name, "schema");
}

std::string joined(std::string_view userInfo, bool hasUserInfo, std::string_view netlocAndPath,
                   const std::vector<std::string_view>& options) {
    std::string out = "postgresql://";
    if (hasUserInfo)
        out += std::string(userInfo) + "@";
    out += netlocAndPath;
    char separator = '?';
    for (std::string_view item : options) {
        out += separator;
        out += item;
        separator = '&';
    }
    return out;
}

// The client library's own reading of a connection string: nullptr when it cannot read it.
struct ParsedOptions {
    PQconninfoOption* options = nullptr;
    explicit ParsedOptions(const std::string& text) {
        char* error = nullptr;
        options = PQconninfoParse(text.c_str(), &error);
        // The library's message may quote the text it could not read, password and all.
        if (error)
            PQfreemem(error);
    }
    ~ParsedOptions() {
        if (options)
            PQconninfoFree(options);
    }
    ParsedOptions(const ParsedOptions&) = delete;
    ParsedOptions& operator=(const ParsedOptions&) = delete;
    explicit operator bool() const { return options != nullptr; }
    std::string value(std::string_view keyword) const {
        for (const PQconninfoOption* o = options; o && o->keyword; ++o)
            if (keyword == o->keyword)
                return o->val ? o->val : "";
        return {};
    }
    // A secret the library would send (a password, a key's password), directly or in a database
    // name it would read as a connection string of its own.
    bool hasPassword() const {
        for (const PQconninfoOption* o = options; o && o->keyword; ++o)
            if (o->val && *o->val && isSecretKeyword(o->keyword))
                return true;
        const std::string dbname = value("dbname");
        if (dbname.find('=') == std::string::npos && schemeLength(dbname) == 0)
            return false;
        ParsedOptions inner(dbname);
        return inner && inner.hasPassword();
    }
};

}  // namespace

bool Location::isPlainSchemaName(std::string_view name) {
    if (name.empty() || name.size() > kMaxSchemaBytes || text::lowerAscii(name).starts_with("pg_"))
        return false;
    if (text::isDigit(name.front()))
        return false;
    for (const char c : name) {
        const char lower = text::lowerAscii(c);
        if (!(lower >= 'a' && lower <= 'z') && !text::isDigit(c) && c != '_')
            return false;
    }
    return true;
}

Location Location::parse(std::string_view text) {
    Location l;
    const std::string_view t = trimmed(text);
    if (text.empty()) {
        return l;
    }
    const std::size_t scheme = schemeLength(t);
    if (scheme == 0) {
        // A keyword/value connection string is what the library would read it as, not a folder.
        if (t.find('=') != std::string_view::npos) {
            ParsedOptions parsed{std::string(t)};
            if (parsed) {
                l.kind_ = Kind::ConnectionString;
                l.problem_ = parsed.hasPassword() ? Problem::Password : Problem::NotAnAddress;
                l.kept_ = std::string(t);
                for (const PQconninfoOption* o = parsed.options; o->keyword; ++o)
                    if (o->val && !isSecretKeyword(o->keyword))
                        l.shown_ += (l.shown_.empty() ? "" : " ") + std::string(o->keyword) + "=" + o->val;
                return l;
            }
        }
        return folderAt(std::filesystem::path(std::string(text)));
    }

    l.kind_ = Kind::Server;
    l.kept_ = std::string(t);
    const Pieces p = cut(t.substr(scheme));
    std::vector<std::string_view> libraryOptions;
    bool schemaSeen = false;
    bool readable = true;
    for (std::string_view item : p.options) {
        if (!isSchemaOption(item)) {
            libraryOptions.push_back(item);
            continue;
        }
        const std::size_t eq = item.find('=');
        const auto value = decoded(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
        readable = readable && !schemaSeen && eq != std::string_view::npos && value.has_value();
        schemaSeen = true;
        if (value)
            l.schema_ = *value;
    }
    l.uri_ = joined(p.userInfo, p.hasUserInfo, p.netlocAndPath, libraryOptions);

    ParsedOptions parsed(l.uri_);
    if (!readable || !parsed) {
        l.problem_ = Problem::Unreadable;
        // Only the hosts: the user part, the options and the database name (which the library may
        // read as a connection string of its own) could hold a password it would have read had
        // the rest been readable.
        l.shown_ = std::string(t.substr(0, scheme)) + hostsOnly(p);
        l.schema_.clear();
        return l;
    }
    if (parsed.value("port").find_first_not_of("0123456789,") != std::string::npos) {
        // A port that is no number is a user part the library did not take for one
        // ("user:pass/word@host" ends at the "/"): what it holds is not shown.
        l.problem_ = Problem::Unreadable;
        l.shown_ = std::string(t.substr(0, scheme)) + "…";
        l.schema_.clear();
        return l;
    }
    l.database_ = parsed.value("dbname");
    l.user_ = parsed.value("user");
    for (const PQconninfoOption* o = parsed.options; o->keyword; ++o)
        if (o->val && !isSecretKeyword(o->keyword))
            l.settings_.emplace_back(o->keyword, o->val);

    // The user part up to its ":" and the options but the secret ones are what the library reads as
    // no secret. Leaving the rest out of what is shown keeps also a password that a later empty
    // "password=" would override off the screen; such an address is refused all the same.
    std::vector<std::string_view> shownOptions;
    bool passwordWritten = false;
    for (std::string_view item : p.options) {
        const auto name = decoded(optionName(item));
        if (name && isSecretKeyword(*name)) {
            passwordWritten = passwordWritten || item.size() > optionName(item).size() + 1;
            continue;
        }
        shownOptions.push_back(item);
    }
    const std::size_t colon = p.userInfo.find(':');
    passwordWritten = passwordWritten || (colon != std::string_view::npos && colon + 1 < p.userInfo.size());
    const std::string_view user = p.userInfo.substr(0, colon);
    const bool withUser = p.hasUserInfo && !user.empty();
    const bool passwordFound = parsed.hasPassword() || passwordWritten;
    std::string shown = joined(user, withUser, p.netlocAndPath, shownOptions);
    std::erase_if(shownOptions, isSchemaOption);
    ParsedOptions check(joined(user, withUser, p.netlocAndPath, shownOptions));
    if (!check || check.hasPassword())
        shown = "postgresql://" + hostsOnly(p);
    else if (passwordFound && p.netlocAndPath.find('@') != std::string_view::npos)
        // The rest of a password with an "@" in it ("user:pass@word@host"), which the library
        // read as hosts: none of it is shown.
        shown = "postgresql://" + std::string(withUser ? std::string(user) + "@" : std::string()) + "…";
    l.shown_ = std::string(t.substr(0, scheme)) + shown.substr(std::string_view("postgresql://").size());

    if (passwordFound)
        l.problem_ = Problem::Password;
    else if (schemaSeen && !isPlainSchemaName(l.schema_))
        l.problem_ = Problem::SchemaName;
    return l;
}

Location Location::folderAt(const std::filesystem::path& folder) {
    Location l;
    if (folder.empty())
        return l;
    l.kind_ = Kind::Folder;
    l.shown_ = folder.native();
    std::string kept = folder.native();
    while (!kept.empty() && kept.back() == '/')
        kept.pop_back();
    // Only separators: the root was typed on purpose.
    l.kept_ = kept.empty() ? std::string("/") : kept + "/";
    return l;
}

std::filesystem::path Location::folder() const {
    return kind_ == Kind::Folder ? std::filesystem::path(kept_) : std::filesystem::path();
}

std::optional<std::filesystem::path> Location::filesFolder() const {
    if (kind_ != Kind::Folder)
        return std::nullopt;
    return std::filesystem::path(kept_);
}

std::string Location::identity() const {
    if (kind_ != Kind::Server)
        return kept_;
    return "postgresql://" + kept_.substr(schemeLength(kept_));
}

Location Location::withSchema(std::string_view schema) const {
    if (kind_ != Kind::Server)
        return *this;
    const std::string_view t = kept_;
    const std::size_t scheme = schemeLength(t);
    Pieces p = cut(t.substr(scheme));
    std::erase_if(p.options, isSchemaOption);
    const std::string option = "schema=" + encodedAddressPart(schema);
    if (!schema.empty())
        p.options.push_back(option);
    const std::string body = joined(p.userInfo, p.hasUserInfo, p.netlocAndPath, p.options);
    return parse(std::string(t.substr(0, scheme)) + body.substr(std::string_view("postgresql://").size()));
}

Location Location::withUser(std::string_view user) const {
    if (kind_ != Kind::Server)
        return *this;
    const std::string_view t = kept_;
    const std::size_t scheme = schemeLength(t);
    Pieces p = cut(t.substr(scheme));
    std::erase_if(p.options, [](std::string_view item) {
        const auto name = decoded(optionName(item));
        return name && *name == "user";
    });
    const std::string userPart = encodedAddressPart(user);
    const std::string body = joined(userPart, !user.empty(), p.netlocAndPath, p.options);
    return parse(std::string(t.substr(0, scheme)) + body.substr(std::string_view("postgresql://").size()));
}

std::string encodedAddressPart(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : s) {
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

std::string Location::sessionOptions() const {
    for (const auto& [key, value] : settings_)
        if (key == "options")
            return value;
    return {};
}

void Location::requireServer() const {
    switch (problem_) {
        case Problem::None:
            break;
        case Problem::Password:
            throw Error(
                "接続先にパスワードを書くことはできません "
                "(パスワードファイル、パスワードのない鍵ファイルなどを"
                "使ってください): " +
                shown_);
        case Problem::SchemaName:
            throw Error("スキーマの名前が不正です (英字、数字と _ だけの名前にしてください): " + shown_);
        case Problem::Unreadable:
        case Problem::NotAnAddress:
            throw Error("接続先を読めません: " + shown_);
    }
    if (kind_ != Kind::Server)
        throw Error("接続先を読めません: " + shown_);
}

}  // namespace db
