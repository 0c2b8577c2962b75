/*
 * Drives the cover sheet through real tables in a work folder, with a fake host in place of the
 * screen. A test types into a header field with setText; the cover sheet then checks the text,
 * looks up a master, fills related fields and reports to the host. A refused entry shows a
 * message, throws ui::Abort and leaves the field as it was. Unknown customer, person and group
 * codes are marked once the user agrees, and TblKenAfterPost writes them to their masters, so it
 * has to follow the header's post. The tests call the before-post and after-post steps themselves.
 */
#include "estimate/coversheet.h"

#include "estimate/coverrules.h"

#include <deque>

#include "core/linecode.h"
#include "platform/text/datetime.h"
#include "platform/ui/abort.h"
#include "tests/support/estimaterows.h"

namespace {

using estimate_test::WorkFolderTest;

// Answers boxes from a queue (OK/Yes when it runs dry) and records what was asked.
class FakeCoverHost : public estimate::CoverHost {
public:
    // The box is recorded before an answer is picked, so texts.back() is the latest question even
    // when the default answered it. Answers are used up in order by whichever box comes next, so a
    // test queues one just before the step that asks.
    ui::Answer message(const ui::Message& box) override {
        texts.push_back(box.text);
        kinds.push_back(box.kind);
        if (answers.empty()) {
            return box.buttons == ui::Buttons::YesNo || box.buttons == ui::Buttons::YesNoCancel
                       ? ui::Answer::Yes
                       : ui::Answer::Ok;
        }
        const ui::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void codeFound(estimate::GuideKind kind, int code) override { found.emplace_back(kind, code); }
    void honorificChanged(std::string_view code) override { honorific = code; }
    void printTitleChanged(std::string_view oldCode, std::string_view newCode, int oldPattern) override {
        // Packs the three arguments into one string, such as "1>3@12", so that a single comparison
        // checks them all.
        titleChange = std::string(oldCode) + ">" + std::string(newCode) + "@" + std::to_string(oldPattern);
    }
    // A fixed number that can be recognised again after the @ in titleChange.
    int gridPatternNo() override { return 12; }
    void taxModeChanged(std::string_view oldMode, std::string_view newMode) override {
        taxChange = std::string(oldMode) + ">" + std::string(newMode);
    }
    // Counts the requests and changes no figures, so the tests can tell whether a recalculation
    // was asked for but not what it would yield.
    void recalculate() override { ++recalculations; }
    void roundingWordChanged(std::string_view word) override { roundingWord = word; }

    std::deque<ui::Answer> answers;
    std::vector<std::string> texts;
    std::vector<ui::MessageKind> kinds;
    std::vector<std::pair<estimate::GuideKind, int>> found;
    // Each of these holds the last call's value; an earlier one is overwritten.
    std::string honorific, titleChange, taxChange, roundingWord;
    int recalculations = 0;
};

// Gives each test a header row in edit state, a small set of masters and a cover sheet built on
// them. The rows are chosen so that some look-ups succeed and others fail.
class CoverSheetTest : public WorkFolderTest {
protected:
    void SetUp() override {
        addWork("M8KENMEI.DB", {{"fMisNo", "FrmMis"},
                                {"fWa2", 2018},
                                {"fYY2", 2024},
                                {"fPHyo", "1"},
                                {"fZSyori", "2"},
                                {"fRoumu1", "1500"},
                                {"fZRitsu", 10}});
        // Customer 12 has rounding 0, which is below the valid codes, and group 5, which exists in
        // the group master. Both matter to the customer test.
        addMaster("M8TIS.DB", {{"fTeiCD", 12},
                               {"fTei1", "株式会社テスト"},
                               {"fTei2", "営業部"},
                               {"fAdd1", "大阪市"},
                               {"fTel1", "06-1111-2222"},
                               {"fYubin", "530-0001"},
                               {"fTRitsu", 90},
                               {"fHasu", 0},
                               {"fCD2", 5}});
        // Group 8 is deliberately absent from the group master, so choosing this customer leads to
        // the question about registering a group.
        addMaster("M8TIS.DB", {{"fTeiCD", 13}, {"fTei1", "無所属"}, {"fHasu", 2}, {"fCD2", 8}});
        addMaster("M8GRP.DB", {{"fCD", 5}, {"fMei", "関西グループ"}});
        addMaster("M6TNT.DB", {{"fTanCD", 7}, {"fTMei", "山田"}});
        addMaster("M8SYA.db", {{"fCD", 1}, {"fMei1", "自社株式会社"}});
        addMaster("M6BCO.DB", {{"fBikCD", 12}, {"fBikou", "本社ビル改修工事"}});
        // Condition names exist for title 2 alone; a change to title 1 or 3 finds no row here.
        addMaster("M6JYOMEI.DB", {{"fCD", 2},
                                  {"fMei", "請求"},
                                  {"fMei1", "工事名"},
                                  {"fMei2", "工事場所"},
                                  {"fMei6", "支払条件"}});
        header_.open();
        // The header must stand on this estimate's row before the cover sheet is built on it. If
        // the row is missing, the assertion leaves SetUp and the test body does not run.
        ASSERT_TRUE(header_.locate("fMisNo", db::Value("FrmMis")));
        drv_.open();
        cover_ = std::make_unique<estimate::CoverSheet>(
            header_, estimate::CoverMasters{tis_, tnt_, sya_, grp_, bco_, jme_, drv_}, host_);
        // Opens the edit that all the field changes of a test belong to.
        header_.edit();
    }
    void TearDown() override {
        // The cover sheet works on these tables, so it goes before they are closed.
        cover_.reset();
        header_.close();
        drv_.close();
    }
    std::string text(const char* name) { return header_.field(name).asString(); }
    void removeLines(const std::string& key) {
        db::Table lines(*session_, "ZOLTINI6", "M8MEISAI.DB");
        lines.open();
        // The same key at both ends limits the table to one estimate's lines. Each deletion
        // shrinks that range, which is what ends the loop.
        lines.setRange({db::Value(key)}, {db::Value(key)});
        while (!lines.isEmpty()) {
            lines.first();
            lines.del();
        }
    }
    bool masterHas(const char* table, const char* field, int code) {
        // Uses a table object of its own, so the look-up does not disturb the master tables lent
        // to the cover sheet.
        db::Table t(*session_, "ZOLTTBL6", table);
        t.open();
        return t.locate(field, db::Value(code));
    }

    db::Table header_{*session_, "ZOLTINI6", "M8KENMEI.DB"};
    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    // The masters are handed over closed, unlike header_ and drv_, which SetUp opens; the cover
    // sheet opens them when it needs them.
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    FakeCoverHost host_;
    // Declared last, so it is destroyed first, while the tables and the host it was given still
    // exist.
    std::unique_ptr<estimate::CoverSheet> cover_;
};

TEST_F(CoverSheetTest, CustomerFoundFillsTheCustomerRateRoundingAndGroup) {
    // One typed code starts the whole chain: customer 12 is found, its texts, rate and rounding
    // are copied, and its fCD2 of 5 leads on to the group's name.
    header_.field("fTeiCD").setText("12");
    EXPECT_EQ(text("fTei1"), "株式会社テスト");
    EXPECT_EQ(text("fTei2"), "営業部");
    EXPECT_EQ(text("fTAdd1"), "大阪市");
    EXPECT_EQ(text("fTTel1"), "06-1111-2222");
    EXPECT_EQ(text("fTYubin"), "530-0001");
    EXPECT_EQ(header_.field("fTRitsu").asInteger(), 90);
    EXPECT_EQ(header_.field("fHasu").asInteger(), 1);  // below 1 becomes 1
    EXPECT_EQ(host_.roundingWord, "四捨五入");
    EXPECT_EQ(header_.field("fGrpCD").asInteger(), 5);
    EXPECT_EQ(text("fGrpMei"), "関西グループ");
    EXPECT_TRUE(host_.texts.empty());
    EXPECT_FALSE(tis_.active());  // opened for the look-up only

    // Clearing the code also blanks the texts that were copied from the customer.
    header_.field("fTeiCD").setText("");
    for (const char* name : {"fTei1", "fTei2", "fTAdd1", "fTTel1", "fTYubin"}) {
        EXPECT_EQ(text(name), "") << name;
    }
}

TEST_F(CoverSheetTest, CustomerAndPersonNotFoundAreRegisteredWhenAgreed) {
    header_.field("fTeiCD").setText("44");
    ASSERT_EQ(host_.texts.size(), 1u);
    EXPECT_EQ(host_.texts[0], "提出先コードがありません！追加登録しますか？");
    EXPECT_TRUE(cover_->customerMarked());
    // The name and address are typed after the code was marked. Registration takes what the header
    // holds when it is posted, so they must be in place before post().
    header_.field("fTei1").setString("新しいお客様");
    header_.field("fTAdd1").setString("京都市");

    // This No is used up by the box for code 9; the queue is then empty again for code 8.
    host_.answers = {ui::Answer::No};
    header_.field("fTanCD").setText("9");
    EXPECT_FALSE(cover_->personMarked());
    header_.field("fTanCD").setText("8");  // the default answer is Yes
    EXPECT_TRUE(cover_->personMarked());
    header_.field("fTMei").setString("佐藤");

    header_.post();
    // Writes the marked codes to the masters and clears the marks, so that a later post does not
    // register them again.
    cover_->TblKenAfterPost();
    EXPECT_FALSE(cover_->customerMarked());
    EXPECT_FALSE(cover_->personMarked());
    db::Table tis(*session_, "ZOLTTBL6", "M8TIS.DB");
    tis.open();
    ASSERT_TRUE(tis.locate("fTeiCD", db::Value(44)));
    EXPECT_EQ(tis.field("fTei1").asString(), "新しいお客様");
    EXPECT_EQ(tis.field("fAdd1").asString(), "京都市");
    EXPECT_EQ(tis.field("fCD2").asInteger(), 0);
    db::Table tnt(*session_, "ZOLTTBL6", "M6TNT.DB");
    tnt.open();
    ASSERT_TRUE(tnt.locate("fTanCD", db::Value(8)));
    EXPECT_EQ(tnt.field("fTMei").asString(), "佐藤");
    // Code 9 was declined, so it must not reach the master.
    EXPECT_FALSE(masterHas("M6TNT.DB", "fTanCD", 9));
}

TEST_F(CoverSheetTest, ACodeRegisteredMeanwhileOnlyWarns) {
    header_.field("fTanCD").setText("8");
    ASSERT_TRUE(cover_->personMarked());
    // Stands in for another user who adds code 8 between the question and the post. The master
    // therefore has to be checked again at registration, and the row already there wins.
    addMaster("M6TNT.DB", {{"fTanCD", 8}, {"fTMei", "他の人"}});
    header_.field("fTMei").setString("佐藤");
    header_.post();
    cover_->TblKenAfterPost();
    EXPECT_EQ(host_.texts.back(), "他のﾕｰｻﾞｰが先に担当者ｺｰﾄﾞ 8 を登録しています");
    db::Table tnt(*session_, "ZOLTTBL6", "M6TNT.DB");
    tnt.open();
    ASSERT_TRUE(tnt.locate("fTanCD", db::Value(8)));
    EXPECT_EQ(tnt.field("fTMei").asString(), "他の人");
    EXPECT_EQ(text("fTanCD"), "8");  // the header keeps the code
}

TEST_F(CoverSheetTest, PersonFoundTakesItsName) {
    header_.field("fTanCD").setText("7");
    EXPECT_EQ(text("fTMei"), "山田");
    ASSERT_EQ(host_.found.size(), 1u);
    EXPECT_EQ(host_.found[0].first, estimate::GuideKind::Persons);
}

TEST_F(CoverSheetTest, AnUnknownGroupIsRegisteredWithItsName) {
    // The group question comes from the customer's group, without the group field being typed
    // into.
    header_.field("fTeiCD").setText("13");  // customer of group 8, which the group master lacks
    EXPECT_EQ(host_.texts.back(), "グループコードがありません！追加登録しますか？");
    EXPECT_TRUE(cover_->groupMarked());
    header_.field("fGrpMei").setString("北陸グループ");
    header_.post();
    cover_->TblKenAfterPost();
    db::Table grp(*session_, "ZOLTTBL6", "M8GRP.DB");
    grp.open();
    ASSERT_TRUE(grp.locate("fCD", db::Value(8)));
    EXPECT_EQ(grp.field("fMei").asString(), "北陸グループ");
}

// Unlike customers and persons, an unknown own company cannot be registered from here: the entry
// is refused with an error box and the earlier code 1 stays.
TEST_F(CoverSheetTest, OwnCompanyMustExist) {
    header_.field("fSyaCD").setText("1");
    EXPECT_EQ(header_.field("fSyaCD").asInteger(), 1);
    EXPECT_EQ(cover_->OwnCompanyName(1), "自社株式会社");
    EXPECT_THROW(header_.field("fSyaCD").setText("2"), ui::Abort);
    EXPECT_EQ(host_.texts.back(), "自社名コードがありません！");
    EXPECT_EQ(host_.kinds.back(), ui::MessageKind::Error);
    EXPECT_EQ(header_.field("fSyaCD").asInteger(), 1);
    // An emptied code is stored as 0, not as null.
    header_.field("fSyaCD").setText("");
    EXPECT_EQ(header_.field("fSyaCD").asInteger(), 0);
    EXPECT_FALSE(header_.field("fSyaCD").isNull());
}

TEST_F(CoverSheetTest, ConditionTextsTakeRemarksByCode) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // 12 is a known remark and is replaced by its text. 99 has the form of a code but no remark,
    // so the field becomes empty. 1234 is too long for a code and is kept as typed.
    const Case cases[] = {{"12", "本社ビル改修工事"}, {"99", ""}, {"1234", "1234"}, {"外壁工事", "外壁工事"}};
    for (const char* field : {"fKMei", "fHarai"}) {
        for (const auto& c : cases) {
            header_.field(field).setText(c.typed);
            EXPECT_EQ(text(field), c.stored) << field << " " << c.typed;
        }
    }
}

TEST_F(CoverSheetTest, EraYearThroughTheField) {
    EXPECT_EQ(header_.field("fYY2").displayText(), "6");
    // 7 on the row's base of 2018 gives 2025.
    header_.field("fYY2").setText("7");
    EXPECT_EQ(header_.field("fYY2").asInteger(), 2025);
    // With base 1988 the typed 31 becomes 2019, so the era stored in the row decides, not the one
    // in the settings.
    header_.field("fWa2").setInteger(1988);  // a Heisei date
    header_.field("fYY2").setText("31");
    EXPECT_EQ(header_.field("fYY2").asInteger(), 2019);
    header_.field("fYY2").setText("0");
    EXPECT_EQ(header_.field("fYY2").asInteger(), 0);
    EXPECT_EQ(header_.field("fWa2").asInteger(), 2018);  // from the settings record
    EXPECT_EQ(header_.field("fYY2").displayText(), "");
}

TEST_F(CoverSheetTest, PrintTitleCodes) {
    // Used up by the first title change; the later ones get the default OK.
    host_.answers = {ui::Answer::Cancel};  // keep the condition names
    header_.field("fPHyo").setText("3");
    EXPECT_EQ(host_.texts.back(), "\r\n条件名を変更しますか？");
    EXPECT_EQ(host_.titleChange, "1>3@12");
    // A title text edited by hand is replaced by the standard word when the code changes to 1.
    header_.field("fHyodai").setString("御見積書(控)");
    header_.field("fPHyo").setText("1");
    EXPECT_EQ(text("fHyodai"), "御見積書");
    EXPECT_EQ(text("fJyo1"), "");

    header_.field("fPHyo").setText("2");  // OK: the condition names of title 2
    EXPECT_EQ(text("fHyodai"), "御請求書");
    EXPECT_EQ(text("fJyo1"), "工事名");
    EXPECT_EQ(text("fJyo6"), "支払条件");

    // A payment on an invoice locks its title code, so going back to 1 is refused.
    header_.field("fNyukin").setFloat(5000);
    EXPECT_THROW(header_.field("fPHyo").setText("1"), ui::Abort);
    EXPECT_EQ(host_.texts.back(), estimate::kMsgInvoiceHasPayments);
    EXPECT_EQ(text("fPHyo"), "2");
    // The payment is still there, yet the message is about the code: validity is checked before
    // the payment rule.
    EXPECT_THROW(header_.field("fPHyo").setText("5"), ui::Abort);
    EXPECT_EQ(host_.texts.back(), estimate::kMsgPrintTitleCode);
}

TEST_F(CoverSheetTest, HonorificCodes) {
    header_.field("fKeiCD").setText("3");
    EXPECT_EQ(text("fKeisyo"), "殿");
    EXPECT_EQ(host_.honorific, "3");
    // Code 4 has no word to fill in, so the text from code 3 stays, while the host is still told
    // of the change.
    header_.field("fKeiCD").setText("4");
    EXPECT_EQ(text("fKeisyo"), "殿");  // free text: kept for editing
    EXPECT_EQ(host_.honorific, "4");
    EXPECT_THROW(header_.field("fKeiCD").setText("0"), ui::Abort);
    EXPECT_EQ(text("fKeiCD"), "4");
}

TEST_F(CoverSheetTest, TaxSettings) {
    // A tax total other than 0 is enough to refuse mode 1; the table holds no tax line at this
    // point.
    header_.field("fZei").setFloat(1200);
    EXPECT_THROW(header_.field("fZSyori").setText("1"), ui::Abort);
    EXPECT_EQ(host_.texts.back(), estimate::kMsgTaxLinesPresent);
    EXPECT_EQ(text("fZSyori"), "2");

    // A tax line of another estimate is none of this one's.
    addLine("Other", 1, 1, "91002", "消費税", core::linekind::kTax, "0", "0");
    header_.field("fZRitsu").setText("9");
    EXPECT_EQ(host_.recalculations, 0);

    // Tax rate and rounding changed with tax lines in mode 2: recalculation on OK only.
    addLine("FrmMis", 1, 2, "91002", "消費税", core::linekind::kTax, "0", "0");
    // Cancel skips the recalculation but does not undo the new rate, which stays at 8.
    host_.answers = {ui::Answer::Cancel};
    header_.field("fZRitsu").setText("8");
    EXPECT_EQ(header_.field("fZRitsu").asInteger(), 8);
    EXPECT_EQ(host_.recalculations, 0);
    // The queue is empty again, so this box gets OK and the first recalculation is requested.
    header_.field("fZHasu").setText("2");
    EXPECT_EQ(host_.recalculations, 1);
    EXPECT_EQ(host_.texts.back(),
              "この見積書は消費税行を含んでいます。新しい消費税の設定で見積書を再計算しますか？");
    EXPECT_EQ(header_.state(), db::TableState::Edit);
    EXPECT_TRUE(header_.beforePost == nullptr);  // nothing was attached by the test
    // Without this the next rate change would find the tax line, ask again and upset the final
    // count of 2.
    removeLines("FrmMis");

    header_.field("fZRitsu").setText("");  // the settings record's rate
    EXPECT_EQ(header_.field("fZRitsu").asInteger(), 10);
    EXPECT_THROW(header_.field("fZRitsu").setText("101"), ui::Abort);
    EXPECT_EQ(header_.field("fZRitsu").asInteger(), 10);
    EXPECT_THROW(header_.field("fZHasu").setText("4"), ui::Abort);

    // The tax total goes back to 0 and an amount is set before the change to mode 3, which asks
    // its own question.
    header_.field("fZei").setFloat(0);
    header_.field("fKin").setFloat(10000);
    header_.field("fZSyori").setText("3");
    EXPECT_EQ(host_.taxChange, "2>3");
    EXPECT_EQ(host_.texts.back(), "\r\n見積書を再計算して税込単価、税込金額を設定しますか？");
    // One request came from the rounding change and one from the change to mode 3.
    EXPECT_EQ(host_.recalculations, 2);
}

TEST_F(CoverSheetTest, LabourPricesAndOtherLimits) {
    EXPECT_EQ(header_.field("fRoumu1").displayText(), "1,500");
    header_.field("fRoumu1").setText("*2");
    EXPECT_EQ(text("fRoumu1"), "3000");
    // A refused expression must leave the 3000 from the previous step, not the original 1500 or a
    // zero.
    EXPECT_THROW(header_.field("fRoumu1").setText("/0"), ui::Abort);
    EXPECT_EQ(host_.texts.back(), estimate::kMsgLabourPrice);
    EXPECT_EQ(text("fRoumu1"), "3000");
    header_.field("fRoumu2").setText("");
    EXPECT_EQ(text("fRoumu2"), "0");
    EXPECT_EQ(header_.field("fRoumu2").displayText(), "");

    // Values on both sides of a limit are tried: month 13 fails and 12 passes, rate 501 fails and
    // 500 passes.
    EXPECT_THROW(header_.field("fMM2").setText("13"), ui::Abort);
    header_.field("fMM2").setText("12");
    EXPECT_THROW(header_.field("fDD2").setText("32"), ui::Abort);
    EXPECT_THROW(header_.field("fTRitsu").setText("501"), ui::Abort);
    header_.field("fTRitsu").setText("500");
    EXPECT_EQ(header_.field("fTRitsu").asInteger(), 500);
    // A typed 0 is refused, whereas a 0 coming from a customer record is raised to 1.
    EXPECT_THROW(header_.field("fHasu").setText("0"), ui::Abort);
    header_.field("fHasu").setText("3");
    EXPECT_EQ(host_.roundingWord, "切り上げ");
    EXPECT_THROW(header_.field("fTanKu").setText("4"), ui::Abort);
    // The price kind may be emptied, which the rounding code does not allow.
    header_.field("fTanKu").setText("");
    EXPECT_EQ(text("fTanKu"), "");
}

TEST_F(CoverSheetTest, BeforePostStampsThePostAndFillsBlanks) {
    // A base of 0 and a null labour price are set up here so that the step has gaps to fill: they
    // become 2018 and "0".
    header_.field("fWa2").setInteger(0);
    header_.field("fRoumu3").clear();
    // The day is passed in as a number, so the expected stamp does not depend on the clock.
    const double day = *text::encodeDate(2025, 3, 14);
    cover_->TblKenBeforePost(day);
    EXPECT_EQ(text("fNengo1"), "令和");
    EXPECT_EQ(header_.field("fYY1").asInteger(), 2025);
    EXPECT_EQ(header_.field("fMM1").asInteger(), 3);
    EXPECT_EQ(header_.field("fDD1").asInteger(), 14);
    EXPECT_EQ(header_.field("fWa1").asInteger(), 2018);
    EXPECT_EQ(header_.field("fWa2").asInteger(), 2018);
    EXPECT_EQ(text("fRoumu3"), "0");
    EXPECT_EQ(text("fPPatNo"), "0");
    // Numeric fields that were never set must hold a value after the step, not null.
    for (const char* name : {"fKin", "fZei", "fNyuKu", "fGrpCD", "fTeiKin", "fSyaCD"}) {
        EXPECT_FALSE(header_.field(name).isNull()) << name;
    }
    EXPECT_TRUE(header_.field("fTei1").isNull());  // texts stay blank
}

}  // namespace
