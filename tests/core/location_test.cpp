#include "core/location.h"

#include <gtest/gtest.h>

#include "core/settingsfile.h"
#include "platform/db/location.h"

namespace {

TEST(Location, ServerAddressesAreKeptAsTypedAndFoldersGetTheirSeparator) {
    struct Case {
        const char* typed;
        bool server;
        const char* kept;
    } const cases[] = {
        {"postgresql://office/ze?schema=master", true, "postgresql://office/ze?schema=master"},
        {"  POSTGRES://office:5433/ze  ", true, "POSTGRES://office:5433/ze"},
        {"/srv/masters", false, "/srv/masters/"},
        {"/srv/masters//", false, "/srv/masters/"},
        {"", false, ""},
        // A folder whose name merely contains the scheme is still a folder.
        {"/data/postgresql://x", false, "/data/postgresql://x/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(db::Location::parse(c.typed).isServer(), c.server);
        EXPECT_EQ(db::Location::parse(c.typed).kept(), c.kept);
    }
    // The rule for a trailing separator leaves an address alone: a "/" would become part of its
    // last option.
    EXPECT_EQ(db::Location::parse("postgresql://office/ze?schema=hin1").kept(),
              "postgresql://office/ze?schema=hin1");
    EXPECT_EQ(core::AbsoluteLocation("/opt/zolt", db::Location::parse("postgresql://h/ze")).kept(),
              "postgresql://h/ze");
    EXPECT_EQ(core::AbsoluteLocation("/opt/zolt", db::Location::parse("data")).kept(), "/opt/zolt/data/");
}

TEST(Location, APasswordIsNeverShownNorKept) {
    EXPECT_EQ(db::Location::parse("postgresql://clerk:s3cret@office/ze?schema=master").shown(),
              "postgresql://clerk@office/ze?schema=master");
    EXPECT_EQ(db::Location::parse("postgresql://office/ze?password=s3cret&sslmode=require").shown(),
              "postgresql://office/ze?sslmode=require");
    // The connection library decodes an option's name: an encoded "password" is one too.
    EXPECT_EQ(db::Location::parse("postgresql://office/ze?pass%77ord=s3cret&sslmode=require").shown(),
              "postgresql://office/ze?sslmode=require");
    EXPECT_EQ(db::Location::parse("/srv/a:b@c/").shown(), "/srv/a:b@c/");
    for (const char* address : {"postgresql://clerk:s3cret@office/ze", "postgresql://office/ze?password=x",
                                "postgresql://office/ze?pass%77ord=s3cret"}) {
        SCOPED_TRACE(address);
        const auto refusal = core::ServerAddressRefusal(db::Location::parse(address));
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->find("ﾊﾟｽﾜｰﾄﾞ"), std::string::npos);
        EXPECT_EQ(refusal->find("s3cret"), std::string::npos);
    }
    EXPECT_TRUE(core::ServerAddressRefusal(db::Location::parse("postgresql://office/")));  // no database
    EXPECT_EQ(core::ServerAddressRefusal(
                  db::Location::parse("postgresql://clerk@office:5432/ze?sslmode=verify-full")),
              std::nullopt);
    const auto parts = core::ParseServerAddress(
        db::Location::parse("postgresql://office/ze?pass%77ord=s3cret&connect_timeout=5"));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->options, "connect_timeout=5");
    const std::string failure = core::MasterLocationFailure(db::Location::parse("postgresql://u:pw@h/ze"),
                                                            "\r\nconnection refused\n");
    EXPECT_EQ(failure, "\r\nﾏｽﾀの場所を開けません。\r\npostgresql://u@h/ze\r\nconnection refused");
}

TEST(Location, TheDialogsPartsMakeTheAddressAndBack) {
    struct Case {
        core::ServerAddressParts parts;
        const char* address;
    } const cases[] = {
        {{"office", "", "ze", "", "", "", ""}, "postgresql://office/ze"},
        {{"office", "5433", "ze", "clerk", "hin2", "require", "connect_timeout=5"},
         "postgresql://clerk@office:5433/ze?schema=hin2&sslmode=require&connect_timeout=5"},
        // A socket folder goes into the options, where a "/" needs no escape from the path.
        {{"/tmp/ze server", "5432", "ze", "", "master", "", ""},
         "postgresql:///ze?host=%2Ftmp%2Fze%20server&port=5432&schema=master"},
        {{"office", "", "見積", "", "", "", ""}, "postgresql://office/%E8%A6%8B%E7%A9%8D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(core::ComposeServerAddress(c.parts), c.address);
        EXPECT_EQ(core::ParseServerAddress(db::Location::parse(c.address)), c.parts);
    }
    EXPECT_EQ(core::ParseServerAddress(db::Location::parse("/srv/masters/")), std::nullopt);
    EXPECT_EQ(core::ParseServerAddress(db::Location::parse("postgresql://office/z%e")),
              std::nullopt);  // a broken escape
}

TEST(Location, TheSchemaOptionIsReplacedNotAdded) {
    EXPECT_EQ(
        db::Location::parse("postgresql://h/ze?schema=master&sslmode=require").withSchema("hin3").kept(),
        "postgresql://h/ze?sslmode=require&schema=hin3");
    EXPECT_EQ(db::Location::parse("postgresql://h/ze").withSchema("master").kept(),
              "postgresql://h/ze?schema=master");
    EXPECT_EQ(db::Location::parse("postgresql://h/ze?schema=hin3").schema(), "hin3");
    EXPECT_EQ(db::Location::parse("postgresql://h/ze").schema(), "");
}

// The daily role's address is the made one with another user: the user part or "user=" goes,
// the new user is written once, encoded, and nothing else of the address changes.
TEST(Location, TheUserIsReplacedNotAdded) {
    const struct {
        std::string address;
        std::string user;
        std::string kept;
    } cases[] = {
        {"postgresql://zolt@h:5433/ze?schema=hin3&sslmode=require", "clerk",
         "postgresql://clerk@h:5433/ze?schema=hin3&sslmode=require"},
        {"postgres://h/ze?user=zolt&schema=hin3", "clerk", "postgres://clerk@h/ze?schema=hin3"},
        {"postgresql:///ze?host=%2Ftmp%2Fs&schema=m", "見積 係",
         "postgresql://%E8%A6%8B%E7%A9%8D%20%E4%BF%82@/ze?host=%2Ftmp%2Fs&schema=m"},
        {"postgresql://zolt@h/ze", "", "postgresql://h/ze"},
        {"/srv/masters/", "clerk", "/srv/masters/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const db::Location l = db::Location::parse(c.address).withUser(c.user);
        EXPECT_EQ(l.kept(), c.kept);
        if (l.isServer()) {
            EXPECT_EQ(l.user(), c.user);
            EXPECT_EQ(l.problem(), db::Location::Problem::None);
            EXPECT_EQ(l.schema(), db::Location::parse(c.address).schema());
        }
    }
}

}  // namespace
