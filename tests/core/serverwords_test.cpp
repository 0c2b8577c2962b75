/*
 * Checks how server failures are turned into a message for the user. The first test passes raw
 * library texts straight to core::ServerFailureReasonText and compares the leading line and the
 * layout. The second wraps such texts in the exceptions of the table layer and passes them to
 * core::ServerFailureReason, which must first separate the library's part from the message around
 * it. The inputs are literal strings, so no server is needed to run either test.
 */
#include "core/serverwords.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/db/errors.h"

namespace {

// The connection library's texts as it writes them (several lines, tab indents): a line of this
// program's words for the usual causes, the library's text after it on one line.
TEST(ServerWords, TheUsualFailuresAreSaidInTheProgramsWordsWithTheLibrarysTextAfter) {
    // Two rows end in "does not exist", one for a database and one for a role, and expect
    // different words, so that ending alone cannot choose the line. Likewise a missing socket file
    // and a refused TCP connection differ: only the socket wording mentions the folder.
    struct Case {
        const char* library;
        const char* said;  // the first line; empty: the library's text alone
    } const cases[] = {
        {"connection to server on socket \"/tmp/o/.s.PGSQL.5432\" failed: No such file or directory\n\tIs "
         "the "
         "server running locally and accepting connections on that socket?",
         "ｻｰﾊﾞｰが動いていないか、ﾎｽﾄ名 (ｿｹｯﾄのﾌｫﾙﾀﾞ) またはﾎﾟｰﾄが違います。"},
        {"connection to server at \"office\" (192.168.10.5), port 5432 failed: Connection refused\n\tIs the "
         "server running on that host and accepting TCP/IP connections?",
         "ｻｰﾊﾞｰが動いていないか、ﾎｽﾄ名またはﾎﾟｰﾄが違います。"},
        {"connection to server at \"office\" (192.168.10.5), port 5432 failed: FATAL:  password "
         "authentication failed for user \"ze_clerk\"",
         "ﾊﾟｽﾜｰﾄﾞが違います。ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ (~/.pgpass) を確認してください。"},
        {"connection to server on socket \"/tmp/o/.s.PGSQL.5432\" failed: FATAL:  database \"ze80ofice\" "
         "does "
         "not exist",
         "そのﾃﾞｰﾀﾍﾞｰｽはｻｰﾊﾞｰにありません。ﾃﾞｰﾀﾍﾞｰｽ名を確認してください。"},
        {"connection to server on socket \"/tmp/o/.s.PGSQL.5432\" failed: FATAL:  role \"ze_clark\" does not "
         "exist",
         "そのﾕｰｻﾞｰ (ﾛｰﾙ) はｻｰﾊﾞｰにありません。ﾕｰｻﾞｰ名を確認してください。"},
        {"could not translate host name \"ofice\" to address: Name or service not known",
         "ﾎｽﾄ名が見つかりません。ﾎｽﾄ名を確認してください。"},
        {"permission denied for database \"ze80office\"", "この操作の権限がありません。"},
        {"server closed the connection unexpectedly\n\tThis probably means the server terminated "
         "abnormally\n\t"
         "before or while processing the request.",
         "ｻｰﾊﾞｰが接続を切りました (ｻｰﾊﾞｰの停止または再起動)。"},
        {"something new", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        const std::string said = core::ServerFailureReasonText(c.library);
        EXPECT_EQ(said.find('\t'), std::string::npos);
        // The search starts just past the first CRLF, so a second line break fails. Without a
        // CRLF, npos + 2 wraps round to 1, and a newline at any later position is still caught.
        EXPECT_EQ(said.find('\n', said.find("\r\n") + 2), std::string::npos) << "one line after the words";
        // An unrecognised text must come back unchanged, with no parentheses or leading line, so
        // the layout checks below do not apply.
        if (*c.said == 0) {
            EXPECT_EQ(said, c.library);
            continue;
        }
        EXPECT_TRUE(said.starts_with(std::string(c.said) + "\r\n(")) << said;
        EXPECT_TRUE(said.ends_with(")")) << said;
    }
    // Pins the whole result: the newline and tab between "directory" and "Is" become a single
    // space.
    EXPECT_EQ(core::ServerFailureReasonText("failed: No such file or directory\n\tIs the server running?"),
              "ｻｰﾊﾞｰが動いていないか、ﾎｽﾄ名 (ｿｹｯﾄのﾌｫﾙﾀﾞ) またはﾎﾟｰﾄが違います。\r\n(failed: No such file or "
              "directory Is the server running?)");
}

// The table layer's errors carry the location and the library's text: the reason keeps only the
// library's part (the message names the location already).
TEST(ServerWords, TheTableLayersErrorsGiveTheLibrarysPartOnly) {
    const std::string location = "postgresql://ze_clerk@/ze80office?host=%2Ftmp%2Fo&schema=master";
    const db::ConnectionLost lost("データベースサーバーに接続できません: " + location +
                                      " (connection to server on socket \"/tmp/o/.s.PGSQL.5432\" failed: No "
                                      "such file or directory\n\tIs the server running locally?)",
                                  location);
    const std::string said = core::ServerFailureReason(lost);
    EXPECT_TRUE(said.starts_with("ｻｰﾊﾞｰが動いていないか")) << said;
    EXPECT_EQ(said.find(location), std::string::npos) << said;

    // Unknown words inside a ConnectionLost still get a general leading line, unlike the bare
    // "something new" above, because the exception type already tells that the connection failed.
    const db::ConnectionLost other("データベースサーバーに接続できません: " + location + " (new words)",
                                   location);
    EXPECT_EQ(core::ServerFailureReason(other), "ｻｰﾊﾞｰに接続できません。\r\n(new words)");

    // This exception is given no separate location argument, yet the location must still be gone
    // from the result.
    const db::NotPermitted refused("データベースの権限がありません: " + location +
                                   " (permission denied for schema master)");
    EXPECT_EQ(core::ServerFailureReason(refused),
              "この操作の権限がありません。\r\n(permission denied for schema master)");

    // An exception from outside the table layer keeps its message as it is.
    const std::runtime_error plain("品名ﾏｽﾀが見つかりません");
    EXPECT_EQ(core::ServerFailureReason(plain), "品名ﾏｽﾀが見つかりません");
}

}  // namespace
