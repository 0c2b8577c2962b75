// The field rules of the two formula masters on real table objects, without a window: formula
// entry against the syntax and the field's width, the pick lists, the range checks of range kind 1,
// the limits and required fields, the guidance per field and the caption of a constant.

#include "masters/formularules.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/ui/abort.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/tempdir.h"

namespace {

// Each test gets a fresh fixture, so it starts with its own folder, a session and two newly
// created, empty tables. Tests append rows and work on them in place; nothing is posted, so the
// checks act on fields of a row still being entered.
class FormulaRulesTest : public ::testing::Test {
protected:
    FormulaRulesTest() {
        // The table files must exist before the two open calls below. The table members are
        // already constructed at this point, but they are only opened here in the body.
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(dir_.path())),
                                  core::masterTableDefs());
        // Keeps the text of each message so a test can compare it, and answers Ok in place of a
        // user.
        boxAnswers_.emplace([this](const ui::Message& m) {
            messages_.push_back(m.text);
            return ui::Answer::Ok;
        });
        kis_.open();
        fuk_.open();
    }
    // The handler writes to messages_, which is declared after boxAnswers_ and therefore destroyed
    // before it. Resetting here removes the handler while the vector still exists.
    ~FormulaRulesTest() override { boxAnswers_.reset(); }

    std::string folder() const { return dir_.path().string() + "/"; }

    // The order of these members matters: the initializers of kis_ and fuk_ use session_ and,
    // through folder(), dir_. Destruction runs in reverse, so the tables go before the session and
    // the session before the folder.
    TempDir dir_;
    db::Session session_{"FormulaRules"};
    db::Table kis_{session_, folder(), std::string(core::tablefile::M6KIS)};
    db::Table fuk_{session_, folder(), std::string(core::tablefile::M6FUK)};
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    std::vector<std::string> messages_;
};

// "10+A+A…": as wide as `width` characters.
std::string formulaOfWidth(std::size_t width) {
    // Each "+A" adds two characters, so the leading number supplies the parity: 26 gives "10" and
    // twelve pairs, 27 gives "100" and twelve pairs. Widths below 2 are not met exactly, as the
    // number alone has two or three digits.
    std::string text = std::string(width % 2 == 0 ? 2 : 3, '0');
    text.front() = '1';
    while (text.size() < width) {
        text += "+A";
    }
    return text;
}

TEST_F(FormulaRulesTest, FormulaEntryStoresUpperCaseOrRefusesAndKeepsTheOldFormula) {
    kis_.append();
    fuk_.append();
    struct Case {
        db::Table* table;
        const char* field;
        std::string text;
        std::string stored;  // after the entry; the old formula stays when it is refused
        bool refused;
    };
    // The cases share one row per table and build on each other. What a refused case expects in
    // the field is the formula an earlier case stored there, so reordering them breaks the
    // expectations.
    const std::vector<Case> cases{
        {&kis_, "fSiki1", "a*(b+0.5)", "A*(B+0.5)", false},
        {&kis_, "fSiki1", "A/0", "A*(B+0.5)", true},
        {&kis_, "fSiki1", "A*U", "A*(B+0.5)", true},  // U is a letter of the composite formulas only
        {&fuk_, "fSiki1", "a*u", "A*U", false},
        // The auto-calculated formulas hold 26 characters, the composite ones 50: a longer formula
        // is refused rather than cut into another one.
        {&kis_, "fSiki2", formulaOfWidth(26), formulaOfWidth(26), false},
        {&kis_, "fSiki2", formulaOfWidth(27), formulaOfWidth(26), true},
        {&fuk_, "fSiki2", formulaOfWidth(50), formulaOfWidth(50), false},
        {&fuk_, "fSiki2", formulaOfWidth(51), formulaOfWidth(50), true},
        {&kis_, "fSiki2", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        const db::Field f = c.table->field(c.field);
        // The label only goes into the refusal message, so one label per table serves both fSiki1
        // and fSiki2 here.
        const std::string label = c.table == &kis_ ? "単価計算式" : "複合単価計算式";
        const std::string_view letters = c.table == &kis_ ? masters::kKisLetters : masters::kFukCheckLetters;
        // Without this, the message of a refused case would still be there when the next accepted
        // case expects none.
        messages_.clear();
        if (c.refused) {
            // A refusal shows exactly one message and then throws ui::Abort. The field's own size
            // is passed on to the expected text, since the refusal depends on the width as well as
            // the letters.
            EXPECT_THROW(masters::SetFormulaText(f, c.text, letters, label), ui::Abort);
            EXPECT_EQ(messages_, std::vector<std::string>{masters::FormulaRefusal(label, letters, f.size())});
            EXPECT_TRUE(messages_.front().starts_with("\r\n" + label + "入力の誤り\r\n"))
                << messages_.front();
        } else {
            masters::SetFormulaText(f, c.text, letters, label);
            EXPECT_TRUE(messages_.empty());
        }
        EXPECT_EQ(f.asString(), c.stored);
    }
    // Relies on the last case having entered an empty text in this field. The comparison with ""
    // above does not by itself show that the field is null.
    EXPECT_TRUE(kis_.field("fSiki2").isNull()) << "an empty entry clears the formula";
}

TEST_F(FormulaRulesTest, PickListsShowTheirEntriesOnlyForOneToThree) {
    kis_.append();
    const db::Field kind = kis_.field("fSyuTai");
    // 0 and 4 can be stored because this test does not install the field rules, which would limit
    // the values. They stand for the numbers just outside the list, and the last entry for a null
    // field.
    const std::vector<std::pair<db::Value, std::string>> shown{
        {1, "1.ｺｰﾄﾞ"}, {2, "2.材料"}, {3, "3.経費"}, {0, ""}, {4, ""}, {db::Value(), ""}};
    for (const auto& [value, text] : shown) {
        kind.setValue(value);
        EXPECT_EQ(masters::PickListText(kind, masters::kSyuTaiPickList), text);
    }
    // The text follows the list passed in, not the field: the same field holding 2 shows the
    // second entry of the other list.
    kind.setInteger(2);
    EXPECT_EQ(masters::PickListText(kind, masters::kKeiKuPickList), "2.再計算する");
}

TEST_F(FormulaRulesTest, RangesOfKindOneAreCheckedInOrderAndOtherKindsPass) {
    struct Case {
        const char* what;
        int kind;
        std::vector<std::pair<const char*, db::Value>> values;
        std::optional<masters::RangeFailure> failure;
    };
    using masters::RangeFailure;
    using ui::MessageKind;
    // Equal bounds pass, as 100 to 100 shows. The reversed categories come with reversed items 1
    // as well, and only the categories are reported, because the first failure ends the check.
    // Where the categories are left out, both count as 0 and pass. An end of items 2 without a
    // start would read as 0 to 2000, which is in order, so it has a failure of its own, a warning
    // instead of an error.
    const std::vector<Case> cases{
        {"all in order",
         1,
         {{"fHSyuS", 100}, {"fHSyuE", 100}, {"fHinS1", 1001}, {"fHinE1", 2000}},
         std::nullopt},
        {"categories reversed",
         1,
         {{"fHSyuS", 200}, {"fHSyuE", 100}, {"fHinS1", 2000}, {"fHinE1", 1001}},
         RangeFailure{"\r\n品種範囲の誤り", MessageKind::Error, "fHSyuS"}},
        {"a blank end counts as 0",
         1,
         {{"fHSyuS", 100}, {"fHinS1", 1001}, {"fHinE1", 2000}},
         RangeFailure{"\r\n品種範囲の誤り", MessageKind::Error, "fHSyuS"}},
        {"items 1 reversed",
         1,
         {{"fHSyuS", 100}, {"fHSyuE", 100}, {"fHinS1", 2000}, {"fHinE1", 1001}},
         RangeFailure{"\r\n品番１範囲の誤り", MessageKind::Error, "fHinS1"}},
        {"items 2 reversed",
         1,
         {{"fHinS1", 1001}, {"fHinE1", 1001}, {"fHinS2", 3000}, {"fHinE2", 2000}},
         RangeFailure{"\r\n品番２範囲の誤り", MessageKind::Error, "fHinS2"}},
        {"an end of items 2 without its start",
         1,
         {{"fHinS1", 1001}, {"fHinE1", 1001}, {"fHinE2", 2000}},
         RangeFailure{"\r\n開始品番２を入力してください", MessageKind::Warning, "fHinS2"}},
        {"materials ignore the ranges", 2, {{"fHSyuS", 200}, {"fHSyuE", 100}}, std::nullopt},
        {"expenses ignore the ranges", 3, {{"fHinE2", 2000}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kis_.append();
        kis_.field("fSyuTai").setInteger(c.kind);
        for (const auto& [name, value] : c.values) {
            kis_.field(name).setValue(value);
        }
        const std::optional<RangeFailure> failure = masters::CheckKisRanges(kis_);
        // Has to stop the test on a mismatch, since the comparisons below dereference the expected
        // failure whenever an actual one is returned.
        ASSERT_EQ(failure.has_value(), c.failure.has_value());
        if (failure) {
            EXPECT_EQ(failure->message, c.failure->message);
            EXPECT_EQ(failure->kind, c.failure->kind);
            EXPECT_EQ(failure->field, c.failure->field);
        }
        // Drops the row, so that values from this case cannot fill the fields the next one leaves
        // blank.
        kis_.cancel();
    }
}

TEST_F(FormulaRulesTest, LimitsAndRequiredFieldsNameTheColumn) {
    masters::InstallFieldRules(kis_, masters::KisFieldRules());
    masters::InstallFieldRules(fuk_, masters::FukFieldRules());
    // Returns the text of the exception, or an empty string when the value is taken.
    auto refusal = [](db::Field field, int value) -> std::string {
        try {
            field.setInteger(value);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    };
    kis_.append();
    fuk_.append();
    struct Case {
        db::Table* table;
        const char* field;
        int value;
        const char* refused;  // nullptr: taken
    };
    // The values sit at the edges of the ranges: 1001 is taken and 1000 refused, 9 is taken and 10
    // refused. For fKeiKu the message has a second line that spells out the choices.
    const std::vector<Case> cases{
        {&kis_, "fCD1", 99, "品 種 には 100～9999 の値を入力してください。"},
        {&kis_, "fCD2", 1001, nullptr},
        {&kis_, "fCD2", 91000, "品 番 には 1001～90999 の値を入力してください。"},
        {&kis_, "fHinE2", 1000, "終了品番２ には 1001～90999 の値を入力してください。"},
        {&kis_, "fMaru2", 10, "桁 には 0～9 の値を入力してください。"},
        {&kis_, "fKeiKu", 4,
         "ｵｰﾄ には 1～3 の値を入力してください。\r\nｵｰﾄ は 1.再計算しない、2.再計算する、3.自動計算 "
         "のいずれかを入力してください。"},
        {&fuk_, "fCD", 10000, "ｺｰﾄﾞ には 1～9999 の値を入力してください。"},
        {&fuk_, "fMaru1", 9, nullptr},
        {&fuk_, "fMaru1", -1, "ﾏﾙﾒ桁 には 0～9 の値を入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        EXPECT_EQ(refusal(c.table->field(c.field), c.value), c.refused ? c.refused : "");
    }

    // Code, item, range kind and recalculation are required, in that order; the ranges are not
    // until the dialog asks for them.
    kis_.field("fCD1").setInteger(100);
    // The item code is not set here because the accepted case above left 1001 in this row. The
    // refused 4 stored nothing in fKeiKu, so that is the one required field still empty.
    kis_.field("fSyuTai").setInteger(1);
    try {
        masters::CheckRequiredFields(kis_, masters::KisFieldRules());
        ADD_FAILURE() << "a row without its recalculation choice passed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ｵｰﾄ を入力してください。");
    }
    kis_.field("fKeiKu").setInteger(1);
    EXPECT_NO_THROW(masters::CheckRequiredFields(kis_, masters::KisFieldRules()));
    kis_.cancel();
    fuk_.cancel();
}

TEST_F(FormulaRulesTest, GuidanceCoversEveryFieldInTableOrder) {
    // Guidance is looked up by field index, so the column constants must match the tables. A
    // column added to only one side fails here.
    ASSERT_EQ(kis_.fieldCount(), masters::kKisColumnCount);
    ASSERT_EQ(fuk_.fieldCount(), masters::kFukColumnCount);
    for (int i = 0; i < masters::kKisColumnCount; ++i) {
        EXPECT_FALSE(masters::KisGuidance(i).empty()) << i;
    }
    EXPECT_EQ(masters::KisGuidance(kis_.field("fSiki1").index()), "単価計算式 入力（半角２６文字以内）");
    EXPECT_EQ(masters::KisGuidance(kis_.field("fKeiKu").index()),
              "再計算時の処理 1...再計算しない/ 2...再計算する/ 3...自動計算");
    EXPECT_EQ(masters::FukGuidance(fuk_.field("fSiki2").index()), "複合原価計算式 入力（半角５０文字以内）");
    // An index past the last column or below zero gives an empty text.
    EXPECT_EQ(masters::KisGuidance(masters::kKisColumnCount), "");
    EXPECT_EQ(masters::FukGuidance(-1), "");
}

TEST_F(FormulaRulesTest, ConstantCaptionShowsTheValueOrThatItIsNotSet) {
    // The constants live in a table of the admin definitions, which the fixture does not create,
    // so it is added to the same folder first.
    core::CreateMissingTables(*db::Database::open(db::Location::folderAt(dir_.path())),
                              core::adminTableDefs());
    db::Table drv(session_, folder(), std::string(core::tablefile::M8drv));
    drv.open();
    drv.append();
    // The field object stays bound to the current row: the captions below read each newly set
    // value through it.
    const db::Field l = drv.field("fFLSu1");
    EXPECT_EQ(masters::ConstantCaption(l), "定数（未設定）");
    l.setFloat(1.5);
    EXPECT_EQ(masters::ConstantCaption(l), "定数＝ 1.5");
    // A whole number shows without decimals.
    l.setFloat(2);
    EXPECT_EQ(masters::ConstantCaption(l), "定数＝ 2");
    drv.cancel();
}

}  // namespace
