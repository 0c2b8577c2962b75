// The field rules of the customers and their groups on real table objects, without a window:
// typed texts and the values they store, the rounding's display, posting and the guidance of each
// field by its place in the table.

#include "masters/customerrules.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "tests/support/tempdir.h"

namespace {

// Gives each test fresh customer and group tables in a temporary folder, with the field rules
// hooked onto the table objects themselves. A text typed through setText, or a post, therefore
// runs the rules with no dialog involved.
class CustomerRulesTest : public ::testing::Test {
protected:
    CustomerRulesTest() {
        // The table files must exist before the tables are opened, and the events are installed
        // while both are still closed. Only tis_ gets a beforePost step; posting to grp_ has no
        // such step here.
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(dir_.path())),
                                  core::masterTableDefs());
        masters::InstallCustomerFieldEvents(tis_);
        masters::InstallGroupFieldEvents(grp_);
        tis_.beforePost = [](db::Table& t) { masters::PrepareCustomerPost(t); };
        tis_.open();
        grp_.open();
    }

    std::string folder() const { return dir_.path().string() + "/"; }

    // The message a typed text is refused with; empty when it was taken.
    static std::string refusal(db::Field field, const char* text) {
        // Only std::runtime_error counts as a refusal; an exception not derived from it leaves
        // this function and fails the test.
        try {
            field.setText(text);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    }

    // Declaration order matters: folder() reads dir_ while tis_ and grp_ are being built, and
    // destruction in reverse order lets the tables go before their session and the folder last.
    TempDir dir_;
    db::Session session_{"CustomerRules"};
    db::Table tis_{session_, folder(), std::string(core::tablefile::M8TIS)};
    db::Table grp_{session_, folder(), std::string(core::tablefile::M8GRP)};
};

TEST_F(CustomerRulesTest, TypedTextsStoreTheirValuesOrAreRefusedWithTheFieldsLabel) {
    tis_.append();
    struct Case {
        const char* field;
        const char* text;
        int stored;           // what the field holds afterwards
        const char* refused;  // the message, or nullptr when the text is taken
    };
    // The cases share one row and run in order, so a refused text must leave what an earlier case
    // stored: '切り捨て' and '4' both leave the 3 typed before them, and '1000' leaves 999. Moving a
    // case can change the values expected after it.
    const std::vector<Case> cases{
        {"fHasu", "", 1, nullptr},
        {"fHasu", "２ 切り捨て", 2, nullptr},
        {"fHasu", "３ 切り上げ", 3, nullptr},
        {"fHasu", "１ 四捨五入", 1, nullptr},
        {"fHasu", "3", 3, nullptr},
        {"fHasu", "切り捨て", 3,
         "'切り捨て' は有効な整数値ではありません。\r\n端数処理 は 1 (四捨五入)、2 (切り捨て)、3 (切り上げ) "
         "のいずれかを入力してください。"},
        {"fHasu", "4", 3,
         "端数処理 には 1～3 の値を入力してください。\r\n端数処理 は 1 (四捨五入)、2 (切り捨て)、3 "
         "(切り上げ) のいずれかを入力してください。"},
        {"fTRitsu", "1割", 0,
         "'1割' は有効な整数値ではありません。\r\n単価率 は 0～300 の整数で入力してください。"},
        {"fTRitsu", "", 100, nullptr},
        {"fTRitsu", "0", 0, nullptr},
        {"fTRitsu", "301", 0, "単価率 には 0～300 の値を入力してください。"},
        {"fTRitsu", "-1", 0, "単価率 には 0～300 の値を入力してください。"},
        {"fTeiCD", "9999", 9999, nullptr},
        {"fTeiCD", "0", 9999, "コード には 1～9999 の値を入力してください。"},
        {"fPNo", "256", 0, "印刷表題No には 0～255 の値を入力してください。"},
        {"fCD2", "999", 999, nullptr},
        {"fCD2", "1000", 999, "グループ には 0～999 の値を入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        const db::Field f = tis_.field(c.field);
        // A null refused becomes an empty text, which is what refusal() returns for a text that
        // was taken.
        EXPECT_EQ(refusal(f, c.text), c.refused ? c.refused : "");
        EXPECT_EQ(f.asInteger(), c.stored);
    }
    tis_.cancel();

    // The group code has no lower limit.
    grp_.append();
    EXPECT_EQ(refusal(grp_.field("fCD"), "-5"), "");
    EXPECT_EQ(refusal(grp_.field("fCD"), "1000"), "コード には 999 以下の値を入力してください。");
    grp_.cancel();
}

TEST_F(CustomerRulesTest, TheRoundingShowsItsTextOnlyForOneToThree) {
    tis_.append();
    const db::Field hasu = tis_.field("fHasu");
    const std::vector<std::pair<db::Value, std::string>> shown{
        {1, "１ 四捨五入"}, {2, "２ 切り捨て"}, {3, "３ 切り上げ"}, {db::Value(), ""}};
    for (const auto& [value, text] : shown) {
        hasu.setValue(value);
        EXPECT_EQ(hasu.displayText(), text);
        EXPECT_EQ(masters::HasuText(hasu), text);
    }
    tis_.cancel();

    // A value outside the rule, stored by an older program, shows nothing.
    {
        // This second table object has no field events installed, so it can store 0 and 4. The
        // codes become 1 and 5, which keeps them distinct and within 1 to 9999.
        db::Table plain(session_, folder(), std::string(core::tablefile::M8TIS));
        plain.open();
        for (int value : {0, 4}) {
            plain.append();
            plain.field("fTeiCD").setInteger(value + 1);
            plain.field("fHasu").setInteger(value);
            plain.post();
        }
    }
    // The rows were written through another table object, so tis_ reads again before the walk.
    tis_.refresh();
    for (tis_.first(); !tis_.eof(); tis_.next()) {
        EXPECT_EQ(tis_.field("fHasu").displayText(), "") << tis_.field("fHasu").asInteger();
    }
    // Without this count an empty table would pass, as the loop would check nothing.
    EXPECT_EQ(tis_.recordCount(), 2);
}

TEST_F(CustomerRulesTest, PostingNeedsTheCodeAndGivesABlankGroupZero) {
    tis_.append();
    tis_.field("fTei1").setString("山田建設");
    // The inner catch compares the message and throws again, so that EXPECT_THROW still sees the
    // exception.
    EXPECT_THROW(
        {
            try {
                tis_.post();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "コード を入力してください。");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(tis_.state(), db::TableState::Insert) << "the refused row stays in edit";

    tis_.field("fTeiCD").setInteger(12);
    tis_.post();
    // A separate table object shows what was really stored, not what tis_ holds in its own row.
    db::Table check(session_, folder(), std::string(core::tablefile::M8TIS));
    check.open();
    ASSERT_EQ(check.recordCount(), 1);
    // Checked apart from the number, so that a blank cannot pass for a stored 0.
    EXPECT_FALSE(check.field("fCD2").isNull());
    EXPECT_EQ(check.field("fCD2").asInteger(), 0);
    EXPECT_EQ(check.field("fTei1").asString(), "山田建設");
}

TEST_F(CustomerRulesTest, GuidanceFollowsThePlaceOfTheFieldInItsTable) {
    const std::vector<std::pair<const char*, std::string>> customers{
        {"fTeiCD", "得意先 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）"},
        {"fTei2", "提出先名（下）入力（全角３２文字以内）"},
        {"fYubin", "郵便番号 入力（999-9999）"},
        {"fTRitsu", "単価率 入力（０～３００）％"},
        {"fHasu", "単価率 計算時の端数処理（１‥四捨五入／２‥切り捨て／３‥切り上げ）"},
        {"fPNo", ""},
        {"fCD2", "グループ ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"},
    };
    for (const auto& [field, text] : customers) {
        // The place is looked up by field name, so the expected texts stay tied to the fields
        // rather than to fixed numbers.
        EXPECT_EQ(masters::CustomerGuidance(tis_.field(field).index()), text) << field;
    }
    EXPECT_EQ(masters::GroupGuidance(grp_.field("fCD").index()),
              "グループ ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）");
    EXPECT_EQ(masters::GroupGuidance(grp_.field("fMei").index()), "グループ名 入力（全角３２文字以内）");
    EXPECT_EQ(masters::CustomerGuidance(12), "");
    EXPECT_EQ(masters::GroupGuidance(-1), "");
}

}  // namespace
