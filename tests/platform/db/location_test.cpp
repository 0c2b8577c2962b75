#include "platform/db/location.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>

#include "core/location.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "tests/platform/db/db_fixture.h"

namespace {

using Problem = db::Location::Problem;

// Whether the client library marks option `keyword` as secret (a dialog would show it as "*").
bool librarySecret(std::string_view keyword) {
    PQconninfoOption* defaults = PQconndefaults();
    bool secret = false;
    for (PQconninfoOption* o = defaults; o && o->keyword; ++o)
        if (keyword == o->keyword)
            secret =
                o->dispchar != nullptr && std::string_view(o->dispchar).find('*') != std::string_view::npos;
    if (defaults)
        PQconninfoFree(defaults);
    return secret;
}

// The secret the client library itself reads from `text` (the value of an option it marks as
// secret); empty for none or an unreadable text.
std::string libraryPassword(const std::string& text) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
    if (error)
        PQfreemem(error);
    std::string password;
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (o->val && *o->val && librarySecret(o->keyword))
            password = o->val;
    if (options)
        PQconninfoFree(options);
    return password;
}

// Every message a location reaches: what is shown, the settings' refusal, the engine's refusal.
std::string everythingShown(const std::string& text) {
    std::string all = db::Location::parse(text).shown() + "\n" +
                      core::ServerAddressRefusal(db::Location::parse(text)).value_or("") + "\n" +
                      core::MasterLocationFailure(db::Location::parse(text), "reason");
    try {
        db::Location::parse(text).requireServer();
    } catch (const db::Error& e) {
        all += std::string("\n") + e.what();
    }
    return all;
}

TEST(LocationAddress, WhateverTheLibraryTakesForAPasswordIsRefusedAndNeverShown) {
    const std::string longSecret(3000, 'k');
    struct Case {
        std::string text;
        std::string secret;  // never shown; where `libraryReads`, the library's password
        bool libraryReads;
        Problem problem;
    } const cases[] = {
        {"postgresql://u:S3cr3t@h/db", "S3cr3t", true, Problem::Password},
        {"postgresql://h/db?password=S3cr3t", "S3cr3t", true, Problem::Password},
        {"postgresql://h/db?pass%77ord=S3cr3t", "S3cr3t", true, Problem::Password},
        {"postgresql://h/db?%70%61ssword=S3cr3t&sslmode=disable", "S3cr3t", true, Problem::Password},
        {"postgresql://h/db?password=S3%63r3t", "S3cr3t", true, Problem::Password},
        // The library's keywords have one case: another is a text it cannot read.
        {"postgresql://h/db?PASSWORD=S3cr3t", "S3cr3t", false, Problem::Unreadable},
        // "?", ":" and "@" in the user part: the library reads up to the first "@" before any "/".
        {"postgresql://pwuser:se?cr3t@/pwdb?host=/tmp&dbname=pwdb", "se?cr3t", true, Problem::Password},
        {"postgresql://pwuser:se?cr3t@/?host=/tmp", "se?cr3t", true, Problem::Password},
        {"postgresql://u:S3:cr3t@h/db", "S3:cr3t", true, Problem::Password},
        {"postgresql://u:S3@cr3t@h/db", "S3", true, Problem::Password},
        {"postgresql://u%3Ax:S3%40cr3t%2F@h/db", "S3@cr3t/", true, Problem::Password},
        // The "@" found past a "?": the user part is "h?dbname=m&a=b".
        {"postgresql://h?dbname=m&a=b:S3cr3t@h2/db2?user=realuser", "S3cr3t", true, Problem::Password},
        // A "/" ends the user part where the library looks: "S3" becomes a port, which it is not.
        {"postgresql://u:S3/cr3t@h/db", "S3/cr3t", false, Problem::Unreadable},
        {"postgresql://u:S3/cr3t@h/db?PASSWORD=x", "S3", false, Problem::Unreadable},
        // A database name the library reads as a connection string of its own.
        {"postgresql://h/?dbname=host%3Dh%20password%3DS3cr3t", "S3cr3t", false, Problem::Password},
        // A later empty "password=" hides the first from the library, not from the settings file.
        {"postgresql://h/db?password=S3cr3t&password=", "S3cr3t", false, Problem::Password},
        {"host=h password=S3cr3t dbname=db", "S3cr3t", true, Problem::Password},
        {"host=h password='S3 cr3t'", "S3 cr3t", true, Problem::Password},
        {"postgresql://u:" + longSecret + "@h/db", longSecret, true, Problem::Password},
        {"postgresql://u:秘密の合言葉@h/db", "秘密の合言葉", true, Problem::Password},
        {"postgresql://u:S3\x01cr3t\t@h/db", "S3\x01cr3t\t", true, Problem::Password},
        {"  postgres://u:S3cr3t@h/db?schema=master  ", "S3cr3t", false, Problem::Password},
        {"POSTGRESQL://h/db?Schema=m&password=S3cr3t", "S3cr3t", false, Problem::Password},
        {"postgresql://u:S3%zzcr3t@h/db", "S3%zzcr3t", false, Problem::Unreadable},
        // The client key's password is as secret to the library as the password.
        {"postgresql://h/db?sslpassword=S3cr3t&sslkey=%2Fk", "S3cr3t", true, Problem::Password},
        {"postgresql://h/db?schema=master&sslpassword=S3cr3t", "S3cr3t", false, Problem::Password},
        {"postgresql://h/db?ssl%70assword=S3cr3t", "S3cr3t", true, Problem::Password},
        {"postgresql://h/db?sslpassword=S3cr3t&sslpassword=", "S3cr3t", false, Problem::Password},
        {"postgresql://h/?dbname=host%3Dh%20sslpassword%3DS3cr3t", "S3cr3t", false, Problem::Password},
        {"host=h sslpassword=S3cr3t dbname=db", "S3cr3t", true, Problem::Password},
        {"postgresql://h/db?SSLPASSWORD=S3cr3t", "S3cr3t", false, Problem::Unreadable},
    };
    // The library of this build marks the key's password as secret, so the cases above test it.
    ASSERT_TRUE(librarySecret("sslpassword"));
    ASSERT_FALSE(librarySecret("sslkey"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const db::Location l = db::Location::parse(c.text);
        EXPECT_EQ(l.problem(), c.problem);
        EXPECT_FALSE(l.usable());
        // The case's own check: the library reads that password from the text.
        if (c.libraryReads) {
            EXPECT_EQ(libraryPassword(c.text), c.secret);
        }
        const std::string shown = everythingShown(c.text);
        EXPECT_EQ(shown.find(c.secret), std::string::npos) << shown;
        EXPECT_EQ(shown.find("cr3t"), std::string::npos) << shown;
        EXPECT_TRUE(core::ServerAddressRefusal(db::Location::parse(c.text)).has_value());
        EXPECT_THROW(db::Location::parse(c.text).requireServer(), db::Error);
    }
}

TEST(LocationAddress, AddressesWithoutAPasswordAreKeptAndReadAsTheLibraryReadsThem) {
    struct Case {
        const char* text;
        const char* database;
        const char* schema;
        const char* uri;  // what the library is given
    } const cases[] = {
        {"postgresql://clerk@office/ze?schema=master", "ze", "master", "postgresql://clerk@office/ze"},
        {"postgresql://office/ze?Schema=hin1&sslmode=require", "ze", "hin1",
         "postgresql://office/ze?sslmode=require"},
        {"postgresql://office/ze?SCH%45MA=Hin_2", "ze", "Hin_2", "postgresql://office/ze"},
        {"postgresql://office/ze?passfile=%2Fhome%2Fu%2F.pgpass", "ze", "",
         "postgresql://office/ze?passfile=%2Fhome%2Fu%2F.pgpass"},
        {"postgresql://u:@office/ze", "ze", "", "postgresql://u:@office/ze"},
        {"postgresql:///ze?host=/tmp/s&connect_timeout=5&schema=_m", "ze", "_m",
         "postgresql:///ze?host=/tmp/s&connect_timeout=5"},
        {"postgres://[::1]:5433/ze?schema=m", "ze", "m", "postgresql://[::1]:5433/ze"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const db::Location l = db::Location::parse(c.text);
        EXPECT_TRUE(l.isServer());
        EXPECT_EQ(l.problem(), Problem::None);
        EXPECT_EQ(l.database(), c.database);
        EXPECT_EQ(l.schema(), c.schema);
        EXPECT_EQ(l.connectionUri(), c.uri);
        EXPECT_EQ(l.kept(), c.text);
        EXPECT_EQ(core::ServerAddressRefusal(db::Location::parse(c.text)), std::nullopt);
        EXPECT_EQ(db::Location::parse(c.text).schema(), c.schema);
    }
    // One reading for the settings and the engine: a schema the settings see the engine uses.
    EXPECT_EQ(db::Location::parse("postgresql://h/db?Schema=hin1").effectiveSchema(), "hin1");
    EXPECT_EQ(db::Location::parse("postgresql://h/db").effectiveSchema(), "public");
    EXPECT_EQ(db::Location::parse("postgresql://h/db?Schema=hin1").withSchema("hin2").kept(),
              "postgresql://h/db?schema=hin2");
    EXPECT_EQ(db::Location::parse("postgresql://h/db?schema=a&SCHEMA=b").problem(), Problem::Unreadable);
    // Folders and texts that are neither.
    EXPECT_TRUE(db::Location::parse("/srv/a:b@c/").isFolder());
    EXPECT_EQ(db::Location::parse("/srv/a:b@c/").shown(), "/srv/a:b@c/");
    EXPECT_EQ(db::Location::parse("/srv/a=b").kind(), db::Location::Kind::Folder);
    EXPECT_EQ(db::Location::parse("host=h dbname=d").problem(), Problem::NotAnAddress);
    EXPECT_TRUE(db::Location::parse("").empty());
}

TEST(LocationSchema, OnlyPlainNamesAreSchemas) {
    const std::string longest(63, 's');
    for (const std::string& good :
         {std::string("hin1"), std::string("_x"), std::string("Master_2"), longest}) {
        SCOPED_TRACE(good);
        const std::string text = "postgresql://h/db?schema=" + good;
        EXPECT_EQ(db::Location::parse(text).problem(), Problem::None);
        EXPECT_EQ(core::ServerAddressRefusal(db::Location::parse(text)), std::nullopt);
    }
    for (const std::string& bad :
         {std::string("y$f$;DROP%20TABLE%20public.victim;COMMIT;--"), std::string("a%20b"),
          std::string("a%22b"), std::string("o'q"), std::string("a-b"), std::string("1abc"),
          std::string("pg_x"), std::string("PG_x"), std::string("%E8%A6%8B%E7%A9%8D"), std::string("a%0Ab"),
          std::string(""), longest + "s"}) {
        SCOPED_TRACE(bad);
        const std::string text = "postgresql://h/db?schema=" + bad;
        EXPECT_EQ(db::Location::parse(text).problem(), Problem::SchemaName);
        EXPECT_TRUE(core::ServerAddressRefusal(db::Location::parse(text)).has_value());
        EXPECT_THROW(db::Location::parse(text).requireServer(), db::Error);
    }
}

// An address of the real server: the schema option cannot reach SQL text, whatever else the
// address asks of the server.
TEST(LocationSchema, ANameMadeToEndAFunctionBodyNeverRunsOnTheServer) {
    PgServer& server = PgServer::shared();
    server.psql("CREATE TABLE IF NOT EXISTS public.victim(x int)");
    const std::string location = server.uri() + "&options=-c%20check_function_bodies%3Doff" +
                                 "&schema=y%24f%24%3BDROP%20TABLE%20public.victim%3BCOMMIT%3B--";
    EXPECT_THROW(db::Database::open(db::Location::parse(location)), db::Error);
    server.psql("SELECT 'public.victim'::regclass");  // throws when the table went
    // A plain name in mixed case holds its tables as any other.
    auto d = db::Database::open(db::Location::parse(server.uri("Hin_" + std::to_string(::getpid()))));
    db::TableDef def;
    def.name = "M6TANI.db";
    def.fields = {{"fCode", db::FieldType::Int32, 0}};
    def.keyFieldCount = 1;
    d->createTable(def);
    EXPECT_TRUE(d->tableExists("m6tani.DB"));
}

// One place however it is spelt: the settings keep one text for it, the process holds one
// connection to it, and only a folder names a folder for files.
TEST(LocationIdentity, OnePlaceSpeltManyWaysIsOnePlace) {
    const std::string address = PgServer::shared().freshUri("same");
    const std::string folder = dbtest::freshFolder("same").string();
    const std::string alsoAddress = "postgres://" + address.substr(std::string_view("postgresql://").size());
    struct Spelling {
        std::string text;
        std::string kept;
    };
    const struct {
        std::vector<Spelling> spellings;
        std::optional<std::filesystem::path> filesFolder;
    } places[] = {
        {{{address, address}, {"  " + address + " \t", address}, {alsoAddress, alsoAddress}}, std::nullopt},
        {{{folder, folder + "/"}, {folder + "/", folder + "/"}, {folder + "//", folder + "/"}},
         std::filesystem::path(folder + "/")},
    };
    for (const auto& place : places) {
        const auto first = db::Database::open(db::Location::parse(place.spellings.front().text));
        for (const Spelling& s : place.spellings) {
            SCOPED_TRACE(s.text);
            const db::Location l = db::Location::parse(s.text);
            // The scheme stays as typed: the settings file and the location table keep it.
            EXPECT_EQ(l.kept(), s.kept);
            EXPECT_EQ(l.identity(), db::Location::parse(place.spellings.front().text).identity());
            EXPECT_EQ(l.filesFolder(), place.filesFolder);
            EXPECT_EQ(db::Database::open(db::Location::parse(s.text)), first);
            EXPECT_EQ(db::Database::open(l), first);
        }
    }
    EXPECT_EQ(db::Location().filesFolder(), std::nullopt);
}

// A folder given as a path is a folder whatever its name reads like, and opens the folder's file.
TEST(LocationFolder, APathIsAFolderWhateverItsName) {
    const std::filesystem::path root = dbtest::freshFolder("named");
    for (const std::string name : {"postgresql:", "host=h dbname=d", " blank "}) {
        SCOPED_TRACE(name);
        const std::filesystem::path folder = root / name;
        std::filesystem::create_directories(folder);
        const db::Location l = db::Location::folderAt(folder);
        EXPECT_TRUE(l.isFolder());
        EXPECT_EQ(l.kept(), folder.string() + "/");
        EXPECT_EQ(l.filesFolder(), std::filesystem::path(folder.string() + "/"));
        EXPECT_EQ(db::Database::open(l)->file(), folder / db::Database::kFileName);
        EXPECT_EQ(db::Location::folderAt(folder.string() + "//"), l);
    }
    EXPECT_TRUE(db::Location::folderAt({}).empty());
    EXPECT_THROW(db::Database::open(db::Location()), db::Error);
    EXPECT_THROW(db::Database::open(db::Location::parse("host=h dbname=d")), db::Error);
}

}  // namespace
