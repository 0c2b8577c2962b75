/*
 * Moves a database location between its stored form, the separate parts a user edits, and the
 * messages shown when it cannot be used. ParseServerAddress reads an already parsed db::Location
 * into parts, and ComposeServerAddress builds the text again, encoding each part except the
 * options, which are encoded when they are collected. The functions keep no state, and the
 * messages quote a location only through shown().
 */
#include "core/location.h"

#include <utility>
#include <vector>

#include "platform/db/errors.h"
#include "platform/db/location.h"

namespace core {

bool IsCreateRefused(const std::exception& error) {
    // The pointer form of the cast yields null for any other exception instead of throwing, and it
    // also accepts classes derived from NotPermitted.
    return dynamic_cast<const db::NotPermitted*>(&error) != nullptr;
}

db::Location AbsoluteLocation(const std::filesystem::path& programFolder, const db::Location& location) {
    if (!location.isFolder()) {
        return location;
    }
    std::filesystem::path p = location.folder();
    // An absolute folder keeps its place; "../data" under "/opt/app" becomes "/opt/data". The
    // normalizing works on the text alone, so the folder need not exist and symbolic links are not
    // followed.
    if (p.is_relative()) {
        p = programFolder / p;
    }
    return db::Location::folderAt(p.lexically_normal());
}

std::optional<ServerAddressParts> ParseServerAddress(const db::Location& location) {
    if (!location.isServer() || location.problem() == db::Location::Problem::Unreadable) {
        return std::nullopt;
    }
    ServerAddressParts parts;
    parts.schema = location.schema();
    for (const auto& [key, value] : location.settings()) {
        if (key == "host") {
            parts.host = value;
        } else if (key == "port") {
            parts.port = value;
        } else if (key == "dbname") {
            parts.database = value;
        } else if (key == "user") {
            parts.user = value;
        } else if (key == "sslmode") {
            parts.sslmode = value;
        } else {
            // Encoded here because ComposeServerAddress appends the options as they stand; two
            // unlisted settings become one text such as "connect_timeout=5&application_name=x".
            parts.options += (parts.options.empty() ? "" : "&") + db::encodedAddressPart(key) + "=" +
                             db::encodedAddressPart(value);
        }
    }
    return parts;
}

std::string ComposeServerAddress(const ServerAddressParts& parts) {
    std::string out = "postgresql://";
    if (!parts.user.empty()) {
        out += db::encodedAddressPart(parts.user) + "@";
    }
    const bool socketFolder = parts.host.starts_with('/');
    if (!socketFolder) {
        out += db::encodedAddressPart(parts.host);
        if (!parts.port.empty()) {
            out += ":" + db::encodedAddressPart(parts.port);
        }
    }
    out += "/" + db::encodedAddressPart(parts.database);
    std::vector<std::string> options;
    if (socketFolder) {
        options.push_back("host=" + db::encodedAddressPart(parts.host));
        if (!parts.port.empty()) {
            options.push_back("port=" + db::encodedAddressPart(parts.port));
        }
    }
    if (!parts.schema.empty()) {
        options.push_back("schema=" + db::encodedAddressPart(parts.schema));
    }
    if (!parts.sslmode.empty()) {
        options.push_back("sslmode=" + db::encodedAddressPart(parts.sslmode));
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

std::optional<std::string> ServerAddressRefusal(const db::Location& location) {
    using Problem = db::Location::Problem;
    // Tested first, so that this message, which quotes nothing of the location, wins over the
    // later ones that do.
    if (location.problem() == Problem::Password) {
        return std::string(
            "\r\nｻｰﾊﾞｰのｱﾄﾞﾚｽにﾊﾟｽﾜｰﾄﾞは書けません。"
            "\r\nﾊﾟｽﾜｰﾄﾞは各ﾕｰｻﾞｰのﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ (~/.pgpass) に書いてください"
            " (証明書の鍵はﾊﾟｽﾜｰﾄﾞなしで、本人だけが読めるﾌｧｲﾙに置きます)。");
    }
    if (!location.isServer()) {
        // Not shown: a text that is no address may be anything, a password typed in the wrong
        // box included.
        return std::string("\r\nｻｰﾊﾞｰのｱﾄﾞﾚｽは postgresql:// で始めてください。");
    }
    if (location.problem() == Problem::SchemaName) {
        return "\r\nｽｷｰﾏ名に使えるのは英字、数字と _ だけです (先頭は数字以外、" +
               std::to_string(db::Location::kMaxSchemaBytes) + "文字まで)。\r\n" + location.shown();
    }
    // Password and SchemaName have returned by now, so this takes whatever other problem the
    // location reports.
    if (location.problem() != Problem::None) {
        return "\r\nｻｰﾊﾞｰのｱﾄﾞﾚｽを読めません。\r\n" + location.shown();
    }
    if (location.database().empty()) {
        return "\r\nｻｰﾊﾞｰのｱﾄﾞﾚｽにﾃﾞｰﾀﾍﾞｰｽ名がありません。\r\n" + location.shown();
    }
    return std::nullopt;
}

std::string MasterLocationFailure(const db::Location& location, std::string_view reason) {
    std::string why(reason);
    // The reason may bring its own line breaks, as the messages above do; "\r\nX\r\n" is reduced
    // to "X" so that no blank lines appear in the joined text.
    while (why.starts_with("\r\n")) {
        why.erase(0, 2);
    }
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) {
        why.pop_back();
    }
    return "\r\nﾏｽﾀの場所を開けません。\r\n" + location.shown() + "\r\n" + why;
}

}  // namespace core
