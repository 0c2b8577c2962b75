/*
 * Checks the input help shown in the status bar when a field gets the focus: a guide text in panel
 * 0 and the usable keys in panel 1. The fixture replaces the global hooks with ones that store
 * panel texts in a map and report a browsing flag. Tests set the flag, ask for a field's help and
 * compare the map.
 */
#include "core/guidance.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The main window's status bar as the hooks see it.
class GuidanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = core::setInputGuideHooks({
            [this](int panel, const std::string& text) { panels[panel] = text; },
            [this] { return browsing; },
        });
    }
    // The hooks capture this fixture, so leaving them installed would let later calls reach a
    // destroyed object.
    void TearDown() override { core::setInputGuideHooks(previous); }

    std::map<int, std::string> panels;
    bool browsing = false;
    core::InputGuideHooks previous;
};

TEST_F(GuidanceTest, TextsAndKeyHelpByField) {
    struct Case {
        int field;
        bool browsing;
        const char* guide;
        const char* keys;
    };
    // Field 29 appears in both states because browsing changes its keys; field 38 shows the same
    // keys in both, and field 44 keeps the cancel key even while browsing.
    const Case cases[] = {
        {0, false, " ", "[キャンセル：Esc]"},
        {1, false, "見積番号 入力（半角１２文字以内）", "[キャンセル：Esc]"},
        {16, false, "印刷表題 入力(７文字以内）", "[キャンセル：Esc]"},
        {23, false, "", "[キャンセル：Esc]"},
        {25, false, "", "[登録：↑↓] [キャンセル：Esc]"},
        {29, false, "数量　入力", "[登録：↑↓] [キャンセル：Esc]"},
        {29, true, "数量　入力", "[追加：↓] [挿入：Ins] [削除：Ctrl+Del]"},
        {38, false, "明細選択 ↑↓／明細入力...エンターキー／上の階層へ ←／下の階層へ →",
         "[編集：Enter] [追加：↓] [挿入：Ins] [削除：Ctrl+Del]"},
        {38, true, "明細選択 ↑↓／明細入力...エンターキー／上の階層へ ←／下の階層へ →",
         "[編集：Enter] [追加：↓] [挿入：Ins] [削除：Ctrl+Del]"},
        {41, false, "自社名 コード番号入力（画面選択 Ｆ １）", "[キャンセル：Esc]"},
        {44, true, "概要 入力（３２文字以内）備考マスタ...Ｆ １", "[キャンセル：Esc]"},
        {47, false, "画像　○：有り　　空白：無し", "[登録：↑↓] [キャンセル：Esc]"},
        {52, false, "日付　入力（年/月/日, 月/日）", "[キャンセル：Esc]"},
        {53, true, "単価地域名 入力（漢字６文字以内）", "[追加：↓] [挿入：Ins] [削除：Ctrl+Del]"},
        {59, false, "歩掛名称 入力(漢字１６文字以内）", "[登録：↑↓] [キャンセル：Esc]"},
        {60, false, "提出先グループ コード番号入力（画面選択 Ｆ １）", "[キャンセル：Esc]"},
        {65, false, "定価　入力", "[キャンセル：Esc]"},
        {66, true, "", "[キャンセル：Esc]"},
        {70, false, "", "[キャンセル：Esc]"},
        {255, false, "", "[キャンセル：Esc]"},
    };
    for (const Case& c : cases) {
        // Emptied so that texts of the previous case cannot pass for this one.
        panels.clear();
        browsing = c.browsing;
        core::ShowInputGuide(c.field);
        EXPECT_EQ(panels[0], c.guide) << c.field;
        EXPECT_EQ(panels[1], c.keys) << c.field;
        // Reading panels 0 and 1 above has already created their entries, so a size of 2 means
        // that no other panel was written.
        EXPECT_EQ(panels.size(), 2u);
    }
}

TEST_F(GuidanceTest, EveryFieldBelow66ButTwoHasAText) {
    for (int field = 0; field <= 65; ++field) {
        // Field 0 passes because its text is a single blank, which is not empty.
        EXPECT_EQ(core::InputGuideText(field).empty(), field == 23 || field == 25) << field;
    }
}

TEST_F(GuidanceTest, NothingWithoutAStatusBar) {
    // Replaces the fixture's hooks without keeping them; the teardown still restores the set saved
    // in previous.
    core::setInputGuideHooks({});
    core::ShowInputGuide(29);
    EXPECT_TRUE(panels.empty());
    // Without an estimate window the grid cells get the editing keys.
    core::setInputGuideHooks({[this](int panel, const std::string& text) { panels[panel] = text; }, {}});
    core::ShowInputGuide(29);
    EXPECT_EQ(panels[1], "[登録：↑↓] [キャンセル：Esc]");
}

}  // namespace
