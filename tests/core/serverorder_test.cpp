// Every list, guide and report walks the masters in index order: on a database server the rows of
// every index of every master and item-master table come in the same order as in the embedded
// files, for texts of every kind a user keys in.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/pgserver.h"
#include "tests/support/tempdir.h"

namespace {

// Kana, kanji, half-width kana, mixed case, digits and signs, blanks ("" is stored blank), prefixes
// of one another, characters with two CP932 codes (NEC and IBM), a user-defined character and one
// without a CP932 form.
const std::vector<std::string> kTexts = {
    "",   "A",  "a",   "B",  "b",    "Ab",           "aB",     "AB",   "abc",     "Z", "z",      "_",
    "0",  "12", "1-2", "あ", "ア",   "ぁ",           "亜",     "熙",   "漢字",    "ｱ", "ｶﾞ",     "ﾊﾟｲﾌﾟ",
    "ｰ",  "ー", "Ａ",  "ａ", "１２", "コンクリート", "ｺﾝｸﾘｰﾄ", "鉄筋", "鉄筋D13", "①", "Ⅰ",      "㈱",
    "髙", "﨑", "¥",   "~",  "・",   "～",           "−",      "Ⅱ",    "№",       "±", "\uE000", "x😀"};

std::string rowText(db::Table& t) {
    std::string s;
    for (int i = 0; i < t.fieldCount(); ++i)
        s += t.field(i).asString() + "|";
    return s;
}

std::vector<std::string> walk(db::Table& t) {
    std::vector<std::string> rows;
    for (t.first(); !t.eof(); t.next())
        rows.push_back(rowText(t));
    return rows;
}

TEST(ServerOrder, EveryIndexOfEveryMasterTableWalksAsInTheEmbeddedFiles) {
    TempDir dir;
    const std::string uri = PgServer::shared().freshUri("order");
    auto lite = db::Database::open(db::Location::folderAt(dir.path()));
    auto server = db::Database::open(db::Location::parse(uri));
    db::Session session("order", std::make_shared<db::Aliases>());
    session.addAlias("LITE", dir.path().string());
    session.addAlias("SERVER", uri);
    std::vector<const db::TableDef*> defs = core::masterTableDefs();
    for (const db::TableDef* def : core::itemMasterTableDefs())
        defs.push_back(def);
    for (const db::TableDef* def : defs) {
        SCOPED_TRACE(def->name);
        lite->createTable(*def);
        server->createTable(*def);
        db::Table a(session, "LITE", def->name), b(session, "SERVER", def->name);
        a.open();
        b.open();
        std::mt19937 random(static_cast<unsigned>(def->name.size() * 7919 + def->fields.size()));
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        int stored = 0;
        for (int row = 0; row < 120; ++row) {
            std::vector<db::Value> values;
            for (std::size_t f = 0; f < def->fields.size(); ++f) {
                const bool key = static_cast<int>(f) < def->keyFieldCount;
                switch (db::categoryOf(def->fields[f].type)) {
                    case db::FieldCategory::Text:
                        values.emplace_back(
                            kTexts[static_cast<std::size_t>(pick(static_cast<int>(kTexts.size())))]);
                        break;
                    case db::FieldCategory::Integer:
                        values.emplace_back(key ? pick(60)
                                                : (pick(4) == 0 ? db::Value() : db::Value(pick(7) - 3)));
                        break;
                    case db::FieldCategory::Float:
                    case db::FieldCategory::DateTime:
                        values.emplace_back(pick(4) == 0 ? db::Value() : db::Value(pick(9) * 0.5 - 1));
                        break;
                    case db::FieldCategory::Logical:
                        values.emplace_back(pick(3) == 0 ? db::Value() : db::Value(pick(2) == 1));
                        break;
                    case db::FieldCategory::Binary:
                        values.emplace_back();
                        break;
                }
            }
            auto post = [&](db::Table& t) {
                t.append();
                for (std::size_t f = 0; f < values.size(); ++f)
                    t.field(static_cast<int>(f)).setValue(values[f]);
                t.post();
            };
            try {
                post(a);
            } catch (const db::KeyViolation&) {
                a.cancel();
                continue;  // a duplicate key on one engine is one on the other as well
            }
            post(b);
            ++stored;
        }
        EXPECT_GT(stored, 20);
        std::vector<std::string> names{""};
        for (const db::IndexDef& ix : def->indexes)
            names.push_back(ix.name);
        for (const std::string& name : names) {
            SCOPED_TRACE("index " + name);
            a.setIndexName(name);
            b.setIndexName(name);
            std::vector<std::string> expected = walk(a);
            EXPECT_EQ(static_cast<int>(expected.size()), stored);
            EXPECT_EQ(walk(b), expected);
            // And backwards, from the last row.
            std::vector<std::string> back;
            for (b.last(); !b.bof(); b.prior())
                back.insert(back.begin(), rowText(b));
            EXPECT_EQ(back, expected);
        }
    }
}

}  // namespace
