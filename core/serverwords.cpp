/*
 * Turns an error from a database server into the text shown to the user. An exception is first
 * sorted by type; for a lost connection the library's reason is cut out of the table layer's
 * message, put on one line and looked up in a table of known phrases. A match yields the user's
 * wording, a line break and the library text in brackets. That line break with its bracket is also
 * the sign by which the exception path sees that a phrase matched, so the two public functions
 * must keep the same form.
 */
#include "core/serverwords.h"

#include <array>
#include <utility>

#include "platform/db/errors.h"
#include "platform/text/ascii.h"

namespace core {

namespace {

// Library texts, lower-cased, and what they mean to the user. The first that matches is taken; a
// pattern of parts split by "|" matches when the text holds every part.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kReasons{{
    {"password authentication failed", "ﾊﾟｽﾜｰﾄﾞが違います。ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ (~/.pgpass) を確認してください。"},
    {"no password supplied", "ﾊﾟｽﾜｰﾄﾞが必要です。ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ (~/.pgpass) に書いてください。"},
    {"no pg_hba.conf entry", "このﾜｰｸｽﾃｰｼｮﾝとﾕｰｻﾞｰからの接続は、ｻｰﾊﾞｰで許可されていません (pg_hba.conf)。"},
    {"role \"|does not exist", "そのﾕｰｻﾞｰ (ﾛｰﾙ) はｻｰﾊﾞｰにありません。ﾕｰｻﾞｰ名を確認してください。"},
    {"database \"|does not exist", "そのﾃﾞｰﾀﾍﾞｰｽはｻｰﾊﾞｰにありません。ﾃﾞｰﾀﾍﾞｰｽ名を確認してください。"},
    {"could not translate host name", "ﾎｽﾄ名が見つかりません。ﾎｽﾄ名を確認してください。"},
    {"name or service not known", "ﾎｽﾄ名が見つかりません。ﾎｽﾄ名を確認してください。"},
    {"timeout expired", "ｻｰﾊﾞｰが時間内に応答しません。ﾈｯﾄﾜｰｸとｻｰﾊﾞｰを確認してください。"},
    {"connection refused", "ｻｰﾊﾞｰが動いていないか、ﾎｽﾄ名またはﾎﾟｰﾄが違います。"},
    {"no such file or directory", "ｻｰﾊﾞｰが動いていないか、ﾎｽﾄ名 (ｿｹｯﾄのﾌｫﾙﾀﾞ) またはﾎﾟｰﾄが違います。"},
    {"certificate", "暗号化 (TLS) の接続ができません。ｻｰﾊﾞｰの証明書と暗号化の指定を確認してください。"},
    {"ssl", "暗号化 (TLS) の接続ができません。ｻｰﾊﾞｰの証明書と暗号化の指定を確認してください。"},
    {"too many",
     "ｻｰﾊﾞｰが接続を受け付けていません (接続数の上限)。しばらくしてから、もう一度行ってください。"},
    {"starting up", "ｻｰﾊﾞｰが起動中です。しばらくしてから、もう一度行ってください。"},
    {"shutting down", "ｻｰﾊﾞｰが停止中です。"},
    {"permission denied", "この操作の権限がありません。"},
    {"server closed the connection", "ｻｰﾊﾞｰが接続を切りました (ｻｰﾊﾞｰの停止または再起動)。"},
    {"terminating connection", "ｻｰﾊﾞｰが接続を切りました (ｻｰﾊﾞｰの停止または再起動)。"},
    {"connection to server was lost", "ｻｰﾊﾞｰとの接続が切れました。"},
}};

// The library's lines on one line: its line breaks and tab indents become single blanks.
std::string oneLine(std::string_view text) {
    // A blank is added only after a character other than a blank, so leading blanks vanish and
    // runs shrink to one: "a\n\tb" becomes "a b".
    std::string out;
    for (const char c : text) {
        const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (blank) {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// The library's part of a table layer's text "<what>: <location> (<reason>)".
std::string libraryPart(std::string_view what, std::string_view location) {
    // With no location the search below would look for a bare " (" and could cut at an unrelated
    // bracket, so the whole text is kept.
    if (location.empty()) {
        return std::string(what);
    }
    const std::string opening = std::string(location) + " (";
    const std::size_t at = what.find(opening);
    if (at == std::string_view::npos || !what.ends_with(')')) {
        return std::string(what);
    }
    // Takes what lies between the opening and the final bracket. For "open: srv (timeout)" with
    // location "srv", from is 11 and the length 19 - 11 - 1 = 7, giving "timeout". The length
    // cannot fall below zero, since the opening ends in "(" and the text in ")".
    const std::size_t from = at + opening.size();
    return std::string(what.substr(from, what.size() - from - 1));
}

// The parts may occur in the text in any order, and an empty pattern matches everything.
bool holdsEvery(std::string_view text, std::string_view pattern) {
    while (!pattern.empty()) {
        const std::size_t bar = pattern.find('|');
        if (text.find(pattern.substr(0, bar)) == std::string_view::npos) {
            return false;
        }
        pattern = bar == std::string_view::npos ? std::string_view() : pattern.substr(bar + 1);
    }
    return true;
}

}  // namespace

std::string ServerFailureReasonText(std::string_view libraryText) {
    const std::string text = oneLine(libraryText);
    // Only the search uses the lowered copy; the user sees the original spelling. A pattern in
    // kReasons containing a capital ASCII letter would therefore never match.
    const std::string lower = text::lowerAscii(text);
    for (const auto& [pattern, words] : kReasons) {
        if (holdsEvery(lower, pattern)) {
            return std::string(words) + "\r\n(" + text + ")";
        }
    }
    // An unknown text goes back without brackets or line break, which the caller tests for.
    return text;
}

std::string ServerFailureReason(const std::exception& error) {
    if (const auto* lost = dynamic_cast<const db::ConnectionLost*>(&error)) {
        const std::string reason = ServerFailureReasonText(libraryPart(lost->what(), lost->location()));
        // The library text has been put on one line, so this sequence can only come from a matched
        // phrase; without it a general line is set in front.
        if (reason.find("\r\n(") != std::string::npos) {
            return reason;
        }
        return "ｻｰﾊﾞｰに接続できません。\r\n(" + reason + ")";
    }
    if (dynamic_cast<const db::NotPermitted*>(&error) != nullptr) {
        // This branch does not use a location: it cuts from the first " (" to the final bracket,
        // so "open: t (denied)" gives "denied". A message of another form is shown whole.
        const std::string what = error.what();
        const std::size_t bracket = what.find(" (");
        const std::string reason = bracket == std::string::npos || !what.ends_with(')')
                                       ? what
                                       : what.substr(bracket + 2, what.size() - bracket - 3);
        return "この操作の権限がありません。\r\n(" + oneLine(reason) + ")";
    }
    return error.what();
}

}  // namespace core
