/*
 * Supplies the print items a layout can hold: a sample text per item, the rows of the item chooser
 * for a report kind and band, an item's display name, and tests for numeric, yen and expense
 * items. Constant tables hold the data, and listsFor picks which of them apply to a kind and band.
 * FillItemChooser and ItemName both read those lists through the same kind mask, so an item's
 * chooser row and its name agree. FillItemChooser ends by calling MarkPlacedItems, which finds
 * used items through object names and grid columns. SampleCaption works the other way, reading the
 * item number out of an object's name before asking SampleItemText for the text.
 */
#include "layouteditor/itemcatalogue.h"

#include <array>
#include <charconv>
#include <initializer_list>
#include <span>
#include <utility>

#include "printables/tzemeisaigridex.h"

namespace layouteditor {

namespace {

// Fixed sample texts by item number; the items that depend on the layout are empty here.
constexpr std::array<std::string_view, kLastItemNo + 1> kSamples = {
    /* 0 */ "印刷表題",
    /* 1 */ "見No.",
    /* 2 */ "",
    /* 3 */ "年号",
    /* 4 */ "提出先  上",
    /* 5 */ "提出先  下",
    /* 6 */ "敬称",
    /* 7 */ "",
    /* 8 */ "",
    /* 9 */ "",
    /* 10 */ "担当者名",
    /* 11 */ "99999999999",
    /* 12 */ "99999999999",
    /* 13 */ "99999999999",
    /* 14 */ "99999999999",
    /* 15 */ "工  事  名",
    /* 16 */ "工  事  場  所",
    /* 17 */ "有  効  期  限",
    /* 18 */ "備  考",
    /* 19 */ "条件名１",
    /* 20 */ "条件名２",
    /* 21 */ "条件名３",
    /* 22 */ "条件名４",
    /* 23 */ "メ  モ  欄",
    /* 24 */ "999",
    /* 25 */ "品    番",
    /* 26 */ "品    名",
    /* 27 */ "999999",
    /* 28 */ "単位",
    /* 29 */ "99999999999",
    /* 30 */ "99999999999",
    /* 31 */ "備考（明細）",
    /* 32 */ "次葉合計欄",
    /* 33 */ "99999999999",
    /* 34 */ "99999999999",
    /* 35 */ "工  事  項  目  名",
    /* 36 */ "99",
    /* 37 */ "99",
    /* 38 */ "99",
    /* 39 */ "年号",
    /* 40 */ "99",
    /* 41 */ "99",
    /* 42 */ "99",
    /* 43 */ "999",
    /* 44 */ "99999999999",
    /* 45 */ "999999",
    /* 46 */ "99999999999",
    /* 47 */ "99999999999",
    /* 48 */ "99999999999",
    /* 49 */ "999.9",
    /* 50 */ "999.9999",
    /* 51 */ "99999999999",
    /* 52 */ "99999999999",
    /* 53 */ "99999999999",
    /* 54 */ "99999999999",
    /* 55 */ "99999999999",
    /* 56 */ "99999999999",
    /* 57 */ "99999999999",
    /* 58 */ "99999999999",
    /* 59 */ "99999999999",
    /* 60 */ "99999999999",
    /* 61 */ "99999999999",
    /* 62 */ "99999999999",
    /* 63 */ "99999999999",
    /* 64 */ "99999999999",
    /* 65 */ "99999999999",
    /* 66 */ "999",
    /* 67 */ "9999",
    /* 68 */ "99999",
    /* 69 */ "999999",
    /* 70 */ "999.9",
    /* 71 */ "99999999999",
    /* 72 */ "999.9",
    /* 73 */ "9.9999",
    /* 74 */ "999.9999",
    /* 75 */ "999.9999",
    /* 76 */ "999.9",
    /* 77 */ "99999999999",
    /* 78 */ "999.9",
    /* 79 */ "99999999999",
    /* 80 */ "99999999999",
    /* 81 */ "99999999999",
    /* 82 */ "99999999999",
    /* 83 */ "99999999999",
    /* 84 */ "99999999999",
    /* 85 */ "99999999999",
    /* 86 */ "99999999999",
    /* 87 */ "99999999999",
    /* 88 */ "99999999999",
    /* 89 */ "99999999999",
    /* 90 */ "99999999999",
    /* 91 */ "99999999999",
    /* 92 */ "99999999999",
    /* 93 */ "99999999999",
    /* 94 */ "99999999999",
    /* 95 */ "99999999999",
    /* 96 */ "99999999999",
    /* 97 */ "99999999999",
    /* 98 */ "9999",
    /* 99 */ "9999",
    /* 100 */ "999",
    /* 101 */ "他  １",
    /* 102 */ "他  ２",
    /* 103 */ "99999999999",
    /* 104 */ "99999999999",
    /* 105 */ "99999999999",
    /* 106 */ "999.9",
    /* 107 */ "999.9999",
    /* 108 */ "999.9999",
    /* 109 */ "99999999999",
    /* 110 */ "99999999999",
    /* 111 */ "99999999999",
    /* 112 */ "99999999999",
    /* 113 */ "99999999999",
    /* 114 */ "99999999999",
    /* 115 */ "99999999999",
    /* 116 */ "99999999999",
    /* 117 */ "99999999999",
    /* 118 */ "99999999999",
    /* 119 */ "99999999999",
    /* 120 */ "99999999999",
    /* 121 */ "99999999999",
    /* 122 */ "99999999999",
    /* 123 */ "99999999999",
    /* 124 */ "99999999999",
    /* 125 */ "99999999999",
    /* 126 */ "99999999999",
    /* 127 */ "分 類 名",
    /* 128 */ "9999",
    /* 129 */ "9.9999",
    /* 130 */ "9.9999",
    /* 131 */ "",
    /* 132 */ "品名マスタ名称",
    /* 133 */ "行欄",
    /* 134 */ "品番欄",
    /* 135 */ "品  名  欄",
    /* 136 */ "数量欄",
    /* 137 */ "単欄",
    /* 138 */ "単価欄",
    /* 139 */ "金額欄",
    /* 140 */ "備  考  欄",
    /* 141 */ "99999999999",
    /* 142 */ "999",
    /* 143 */ "発注先名",
    /* 144 */ "複数行メモ欄",
    /* 145 */ "自社名1",
    /* 146 */ "自社名2",
    /* 147 */ "自社名3",
    /* 148 */ "自社住所1",
    /* 149 */ "自社住所2",
    /* 150 */ "品　名　２",
    /* 151 */ "999-9999",
    /* 152 */ "99-9999-9999",
    /* 153 */ "99-9999-9999",
    /* 154 */ "選択受注区分",
    /* 155 */ "選択見積区分",
    /* 156 */ "選択提出先",
    /* 157 */ "選択担当者",
    /* 158 */ "メインフォルダ名",
    /* 159 */ "サブフォルダ名",
    /* 160 */ "9999",
    /* 161 */ "ファイル名",
    /* 162 */ "受注区分",
    /* 163 */ "見積区分",
    /* 164 */ "",
    /* 165 */ "99/99/99～99/99/99",
    /* 166 */ "99999999999",
    /* 167 */ "99999999999",
    /* 168 */ "99999999999",
    /* 169 */ "集計工事項目",
    /* 170 */ "99999999999",
    /* 171 */ "99999999999",
    /* 172 */ "99999999999",
    /* 173 */ "99999999999",
    /* 174 */ "9.9999",
    /* 175 */ "9.9999",
    /* 176 */ "ｾｯﾄ品番",
    /* 177 */ "外部ｺｰﾄﾞ1",
    /* 178 */ "99/99/99",
    /* 179 */ "99/99/99",
    /* 180 */ "99/99/99",
    /* 181 */ "品名２欄",
    /* 182 */ "条件名５",
    /* 183 */ "条件名６",
    /* 184 */ "概  要",
    /* 185 */ "支払条件",
    /* 186 */ "99999999999",
    /* 187 */ "99999999999",
    /* 188 */ "99999999999",
    /* 189 */ "99999999999",
    /* 190 */ "99999999999",
    /* 191 */ "99999999999",
    /* 192 */ "99999999999",
    /* 193 */ "99999999999",
    /* 194 */ "99999999999",
    /* 195 */ "99999999999",
    /* 196 */ "99999999999",
    /* 197 */ "99999999999",
    /* 198 */ "99999999999",
    /* 199 */ "99999999999",
    /* 200 */ "99999999999",
    /* 201 */ "99999999999",
    /* 202 */ "99999999999",
    /* 203 */ "99999999999",
    /* 204 */ "99999999999",
    /* 205 */ "99999999999",
    /* 206 */ "99999999999",
    /* 207 */ "99999999999",
    /* 208 */ "99999999999",
    /* 209 */ "99999999999",
    /* 210 */ "99999999999",
    /* 211 */ "99999999999",
    /* 212 */ "99999999999",
    /* 213 */ "99999999999",
    /* 214 */ "99999999999",
    /* 215 */ "99999999999",
    /* 216 */ "99999999999",
    /* 217 */ "99999999999",
    /* 218 */ "99999999999",
    /* 219 */ "99999999999",
    /* 220 */ "99999999999",
    /* 221 */ "99999999999",
    /* 222 */ "99999999999",
    /* 223 */ "99999999999",
    /* 224 */ "99999999999",
    /* 225 */ "99999999999",
    /* 226 */ "99999999999",
    /* 227 */ "99999999999",
    /* 228 */ "99999999999",
    /* 229 */ "99999999999",
    /* 230 */ "99999999999",
    /* 231 */ "99999999999",
    /* 232 */ "99999999999",
    /* 233 */ "99999999999",
    /* 234 */ "99999999999",
    /* 235 */ "99999999999",
    /* 236 */ "99999999999",
    /* 237 */ "99999999999",
    /* 238 */ "99999999999",
    /* 239 */ "99999999999",
    /* 240 */ "99999999999",
    /* 241 */ "99999999999",
    /* 242 */ "99999999999",
    /* 243 */ "99999999999",
    /* 244 */ "99999999999",
    /* 245 */ "99999999999",
    /* 246 */ "99999999999",
    /* 247 */ "99999999999",
    /* 248 */ "99999999999",
    /* 249 */ "99999999999",
    /* 250 */ "99999999999",
    /* 251 */ "99999999999",
    /* 252 */ "経費名称１",
    /* 253 */ "経費名称２",
    /* 254 */ "経費名称３",
    /* 255 */ "経費名称４",
    /* 256 */ "経費名称５",
    /* 257 */ "経費名称６",
    /* 258 */ "経費名称７",
    /* 259 */ "経費名称８",
    /* 260 */ "経費名称９",
    /* 261 */ "経費名称１０",
    /* 262 */ "経費名称１",
    /* 263 */ "経費名称２",
    /* 264 */ "経費名称３",
    /* 265 */ "経費名称４",
    /* 266 */ "経費名称５",
    /* 267 */ "経費名称６",
    /* 268 */ "経費名称７",
    /* 269 */ "経費名称８",
    /* 270 */ "経費名称９",
    /* 271 */ "経費名称１０",
    /* 272 */ "99999999999",
    /* 273 */ "項目名",
    /* 274 */ "999999",
    /* 275 */ "99",
    /* 276 */ "999999",
    /* 277 */ "99.9",
    /* 278 */ "999999",
    /* 279 */ "計算式名称",
    /* 280 */ "計算式",
    /* 281 */ "複合単価式名称",
    /* 282 */ "複合単価式",
    /* 283 */ "提出先住所１",
    /* 284 */ "提出先住所２",
    /* 285 */ "99-9999-9999",
    /* 286 */ "99-9999-9999",
    /* 287 */ "999-9999",
    /* 288 */ "9",
    /* 289 */ "単価名称",
    /* 290 */ "9",
    /* 291 */ "歩掛名称",
    /* 292 */ "選択自社名",
    /* 293 */ "画像",
    /* 294 */ "画像欄",
    /* 295 */ "選択ファイル",
    /* 296 */ "99999999999",
    /* 297 */ "99999999999",
    /* 298 */ "99999999999",
    /* 299 */ "",
    /* 300 */ "9.9999",
    /* 301 */ "外部ｺｰﾄﾞ2",
    /* 302 */ "",
    /* 303 */ "99",
    /* 304 */ "99",
    /* 305 */ "地域名",
    /* 306 */ "URL",
    /* 307 */ "99999999999",
    /* 308 */ "日付欄",
    /* 309 */ "99999999999",
    /* 310 */ "99999999999",
    /* 311 */ "99999999999",
    /* 312 */ "99999999999",
    /* 313 */ "備考２",
    /* 314 */ "歩掛名称欄",
    /* 315 */ "URL欄",
    /* 316 */ "外部ｺｰﾄﾞ1欄",
    /* 317 */ "外部ｺｰﾄﾞ2欄",
    /* 318 */ "備考２欄",
    /* 319 */ "提出先グループ名",
    /* 320 */ "自社メールアドレス",
    /* 321 */ "自社URL",
    /* 322 */ "",
    /* 323 */ "品　名　３",
    /* 324 */ "品名３欄",
    /* 325 */ "99999999999",
    /* 326 */ "99999999999",
    /* 327 */ "99999999999",
    /* 328 */ "99999999999",
    /* 329 */ "99999999999",
    /* 330 */ "99999999999",
    /* 331 */ "定価欄",
    /* 332 */ "定価金額欄",
    /* 333 */ "99",
};

// Both ends of a range belong to it, so a single item is written as {27, 27}. The ranges are tried
// one by one and need no order among themselves.
bool inRanges(int n, std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& [from, to] : ranges) {
        if (n >= from && n <= to) {
            return true;
        }
    }
    return false;
}

// Report kinds an entry is offered for, one bit per kind 1..7.
constexpr unsigned K(int kind) {
    // Kind 1 gives 2 and kind 7 gives 128; bit 0 stays unused. A run-time kind must be a valid
    // shift count. The callers here shift only while walking a list from listsFor, which is empty
    // for kinds outside 1 to 7, so such a kind never reaches the shift.
    return 1u << kind;
}
// The seven bits add up to 254, so kAllKinds & ~(K(1)) is 252, the mask of kinds 2 to 7.
constexpr unsigned kAllKinds = K(1) | K(2) | K(3) | K(4) | K(5) | K(6) | K(7);

// One chooser row. The same item number may stand in several tables under different names: 107 is
// 歩掛×見積数  累計 in kCumulative and 工数  累計 in kOrderTotals. A name therefore has to be looked up with
// the report kind, not by the number alone.
struct ChooserEntry {
    // Also the index into kSamples, so an entry's number has to lie between 0 and kLastItemNo to
    // have a sample text.
    int item;
    // A view of a string literal, which lives as long as the program. The chooser rows take their
    // own std::string copy.
    std::string_view name;
    // Tested in addition to the choice of table. In a table that serves a single kind the other
    // bits have no effect; the mask matters in kHeader and kCumulative, which several kinds share.
    unsigned kinds;
};

// Offered on band codes 1 and 3 of all seven kinds. The rows appear in the chooser in table order,
// here and in the tables below, so moving an entry moves its row.
constexpr ChooserEntry kSystem[] = {
    {39, "ｼｽﾃﾑ年号", kAllKinds}, {40, "ｼｽﾃﾑ年", kAllKinds},   {41, "ｼｽﾃﾑ月", kAllKinds},
    {42, "ｼｽﾃﾑ日", kAllKinds},   {2, "ﾍﾟｰｼﾞ番号", kAllKinds},
};
// Goes with the header and footer lists of kinds 1, 2, 3, 5 and 7. Kind 6 offers it on band code 2
// instead, and kind 4 not at all.
constexpr ChooserEntry kOwnCompany[] = {
    {145, "自社名1", kAllKinds},   {146, "自社名2", kAllKinds},
    {147, "自社名3", kAllKinds},   {148, "自社住所1", kAllKinds},
    {149, "自社住所2", kAllKinds}, {151, "自社郵便番号", kAllKinds},
    {152, "自社電話1", kAllKinds}, {153, "自社電話2", kAllKinds},
    {321, "自社URL", kAllKinds},   {320, "自社メールアドレス", kAllKinds},
};
// Shared by kinds 1, 2, 3, 6 and 7, which is why its masks differ from row to row. For example,
// item 11 has K(1) | K(6) = 66: kind 1 tests 66 & 2 and keeps it, kind 2 tests 66 & 4 and drops
// it. Kinds 4 and 5 never read this table, so their bits decide nothing here, and a new header
// item for kind 5 belongs in kOrderHeader.
constexpr ChooserEntry kHeader[] = {
    {0, "表  題", kAllKinds & ~(K(6))},
    {1, "見積Ｎｏ．", kAllKinds},
    {3, "提出日 年号", kAllKinds},
    {36, "提出日 年", kAllKinds},
    {37, "提出日 月", kAllKinds},
    {38, "提出日 日", kAllKinds},
    {100, "提出先No.", kAllKinds & ~(K(1))},
    {319, "提出先グループ名", kAllKinds},
    {4, "提出先 上", kAllKinds},
    {5, "提出先 下", kAllKinds},
    {283, "提出先住所１", kAllKinds},
    {284, "提出先住所２", kAllKinds},
    {285, "提出先電話１", kAllKinds},
    {286, "提出先電話２", kAllKinds},
    {287, "提出先郵便番号", kAllKinds},
    {6, "敬称", K(1)},
    {7, "見積文字１", K(1)},
    {8, "見積文字２", K(1)},
    {9, "見積文字３", K(1)},
    {43, "単価率", kAllKinds & ~(K(1))},
    {66, "担当者No.", kAllKinds & ~(K(1))},
    {10, "担当者名", kAllKinds},
    {11, "税別金額", K(1) | K(6)},
    {12, "消費税", K(1) | K(6)},
    {13, "税込金額", K(1) | K(6)},
    {14, "見積金額", kAllKinds},
    {44, "見積原価", kAllKinds & ~(K(1))},
    {15, "工事名", kAllKinds},
    {16, "工事場所", kAllKinds},
    {17, "有効期限", kAllKinds},
    {18, "備  考", kAllKinds},
    {184, "概  要", kAllKinds},
    {185, "支払条件", kAllKinds},
    {19, "条件名１", kAllKinds},
    {20, "条件名２", kAllKinds},
    {21, "条件名３", kAllKinds},
    {22, "条件名４", kAllKinds},
    {182, "条件名５", kAllKinds},
    {183, "条件名６", kAllKinds},
    {23, "メモ欄", kAllKinds},
    {144, "複数行メモ欄", kAllKinds},
    {35, "工事項目名", kAllKinds & ~(K(2) | K(6))},
    {133, "行番号欄", K(1)},
    {134, "品番欄", K(1)},
    {135, "品名欄", K(1)},
    {136, "数量欄", K(1)},
    {137, "単位欄", K(1)},
    {138, "単価欄", K(1)},
    {139, "金額欄", K(1)},
    {140, "備考欄", K(1)},
    {294, "画像欄", K(1)},
    {308, "日付欄", K(1)},
    {314, "歩掛名称欄", K(1)},
    {315, "URL欄", K(1)},
    {316, "外部ｺｰﾄ1ﾞ欄", K(1)},
    {317, "外部ｺｰﾄﾞ2欄", K(1)},
    {318, "備考２欄", K(1)},
    {331, "定価欄", K(1)},
    {332, "定価金額欄", K(1)},
    {101, "その他１名称", K(3)},
    {102, "その他２名称", K(3)},
    {53, "粗利益計", K(3) | K(6)},
    {49, "粗利率計", K(6)},
    {54, "材料費計", K(3) | K(6)},
    {55, "材料費原価計", K(3) | K(6)},
    {56, "労務費計", K(3) | K(6)},
    {57, "労務費原価計", K(3) | K(6)},
    {58, "諸経費計", K(3) | K(6)},
    {59, "諸経費原価計", K(3) | K(6)},
    {60, "その他１計", K(3) | K(6)},
    {61, "その他１原価計", K(3) | K(6)},
    {62, "その他２計", K(3) | K(6)},
    {63, "その他２原価計", K(3) | K(6)},
    {64, "経費その他計", K(3) | K(6)},
    {65, "経費その他原価計", K(3) | K(6)},
    {161, "ﾌｧｲﾙ名", K(6)},
    {159, "ｻﾌﾞﾌｫﾙﾀﾞ名", K(6)},
    {162, "受注区分", K(6)},
    {163, "見積区分", K(6)},
    {169, "集計工事項目", K(2)},
    {296, "前月請求額", K(1) | K(6)},
    {297, "当月入金額", K(1) | K(6)},
    {307, "前月繰越額", K(1) | K(6)},
    {298, "当月請求額", K(1) | K(6)},
    {327, "定価金額", kAllKinds},
};
// Read for kind 1 alone, on band code 2 and in that kind's list of everything. The detail items of
// the other kinds have their own tables, so an item wanted in all of them must be added to each.
constexpr ChooserEntry kDetail[] = {
    {24, "行番号", kAllKinds},
    {25, "品  番", kAllKinds},
    {26, "品  名", kAllKinds},
    {150, "品　名　２", kAllKinds},
    {323, "品　名　３", kAllKinds},
    {27, "数  量", kAllKinds},
    {28, "単  位", kAllKinds},
    {29, "単  価", kAllKinds},
    {30, "金  額", kAllKinds},
    {31, "備  考", kAllKinds},
    {76, "雑材率1(％)", kAllKinds},
    {78, "雑材率2(％)", kAllKinds},
    {143, "発注先名", kAllKinds},
    {293, "画　像", kAllKinds},
    {299, "日　付", kAllKinds},
    {302, "日付 年", kAllKinds},
    {303, "日付 月", kAllKinds},
    {304, "日付 日", kAllKinds},
    {291, "歩掛名称", kAllKinds},
    {306, "URL", kAllKinds},
    {177, "外部ｺｰﾄﾞ1", kAllKinds},
    {301, "外部ｺｰﾄﾞ2", kAllKinds},
    {313, "備考２", kAllKinds},
    {325, "定価（明細）", kAllKinds},
    {326, "定価金額（明細）", kAllKinds},
};
constexpr ChooserEntry kTotals[] = {
    {32, "次葉合計欄", kAllKinds},
    {33, "累計金額", kAllKinds},
    {34, "ﾍﾟｰｼﾞ計金額", kAllKinds},
    {141, "工事項目合計", kAllKinds},
    {328, "累計（定価金額）", kAllKinds},
    {329, "ﾍﾟｰｼﾞ計（定価金額）", kAllKinds},
    {330, "工事項目合計（定価金額）", kAllKinds},
};
// The whole choice for band code 4 of kind 1. Many of these headings are in kHeader as well, under
// K(1), so they can also be placed on that kind's header and footer bands.
constexpr ChooserEntry kDetailHeadings[] = {
    {133, "行番号欄", kAllKinds},    {134, "品番欄", kAllKinds},   {135, "品名欄", kAllKinds},
    {181, "品名２欄", kAllKinds},    {324, "品名３欄", kAllKinds}, {136, "数量欄", kAllKinds},
    {137, "単位欄", kAllKinds},      {138, "単価欄", kAllKinds},   {139, "金額欄", kAllKinds},
    {140, "備考欄", kAllKinds},      {294, "画像欄", kAllKinds},   {308, "日付欄", kAllKinds},
    {314, "歩掛名称欄", kAllKinds},  {315, "URL欄", kAllKinds},    {316, "外部ｺｰﾄ1ﾞ欄", kAllKinds},
    {317, "外部ｺｰﾄﾞ2欄", kAllKinds}, {318, "備考２欄", kAllKinds}, {331, "定価欄", kAllKinds},
    {332, "定価金額欄", kAllKinds},
};
// The detail items of kind 2. Item 68 is named 品種・品ｺｰﾄﾞ here, while kCost lists the codes 67 and
// 68 separately.
constexpr ChooserEntry kMaterial[] = {
    {68, "品種・品ｺｰﾄﾞ", kAllKinds}, {25, "品番", kAllKinds},          {26, "品種名／品名", kAllKinds},
    {150, "品　名　２", kAllKinds},  {323, "品　名　３", kAllKinds},   {27, "見積数量", kAllKinds},
    {45, "原価数量", kAllKinds},     {28, "単位", kAllKinds},          {29, "単価", kAllKinds},
    {46, "原価", kAllKinds},         {30, "金額", kAllKinds},          {47, "原価金額", kAllKinds},
    {48, "粗利益", kAllKinds},       {49, "利益率", kAllKinds},        {50, "工数", kAllKinds},
    {51, "ﾏｽﾀ単価", kAllKinds},      {52, "ﾏｽﾀ原価", kAllKinds},       {177, "外部ｺｰﾄﾞ1", kAllKinds},
    {301, "外部ｺｰﾄﾞ2", kAllKinds},   {325, "定価（明細）", kAllKinds}, {326, "定価金額（明細）", kAllKinds},
};
// The detail items of kind 3. Several rows name a calculation on other rows, such as item 71 for
// 単価-原価; here they are plain item numbers, and no arithmetic is done in the catalogue.
constexpr ChooserEntry kCost[] = {
    {24, "行番号", kAllKinds},
    {67, "品種ｺｰﾄﾞ", kAllKinds},
    {68, "品ｺｰﾄﾞ", kAllKinds},
    {25, "品番", kAllKinds},
    {26, "品名", kAllKinds},
    {150, "品名２", kAllKinds},
    {323, "品名３", kAllKinds},
    {27, "見積数量", kAllKinds},
    {45, "原価数量", kAllKinds},
    {69, "数量差(見積数-原価数)", kAllKinds},
    {70, "数量率(見積数÷原価数)", kAllKinds},
    {28, "単位", kAllKinds},
    {29, "単価", kAllKinds},
    {46, "原価", kAllKinds},
    {71, "単価-原価", kAllKinds},
    {72, "単価率％(単価÷原価×100)", kAllKinds},
    {30, "金額", kAllKinds},
    {47, "原価金額", kAllKinds},
    {48, "粗利益", kAllKinds},
    {49, "利益率", kAllKinds},
    {73, "歩掛", kAllKinds},
    {74, "歩掛×見積数", kAllKinds},
    {75, "歩掛×原価数", kAllKinds},
    {76, "雑材率1(％)", kAllKinds},
    {77, "雑材額(雑材率1×金額)", kAllKinds},
    {78, "雑材率2(％)", kAllKinds},
    {79, "雑材額(雑材率2×金額)", kAllKinds},
    {80, "材料費", kAllKinds},
    {81, "材料費原価", kAllKinds},
    {82, "労務費", kAllKinds},
    {83, "労務費原価", kAllKinds},
    {84, "諸経費", kAllKinds},
    {85, "諸経費原価", kAllKinds},
    {86, "その他１", kAllKinds},
    {87, "その他１原価", kAllKinds},
    {88, "その他２", kAllKinds},
    {89, "その他２原価", kAllKinds},
    {90, "経費その他", kAllKinds},
    {91, "経費その他原価", kAllKinds},
    {51, "ﾏｽﾀ単価", kAllKinds},
    {52, "ﾏｽﾀ原価", kAllKinds},
    {92, "見積数×ﾏｽﾀ単価", kAllKinds},
    {93, "原価数×ﾏｽﾀ原価", kAllKinds},
    {94, "単価-ﾏｽﾀ単価", kAllKinds},
    {95, "原価-ﾏｽﾀ原価", kAllKinds},
    {96, "見積数×(単価-ﾏｽﾀ単価)", kAllKinds},
    {97, "原価数×(原価-ﾏｽﾀ原価)", kAllKinds},
    {98, "品名ﾏｽﾀNo.", kAllKinds},
    {99, "複合単価式No.", kAllKinds},
    {31, "備考", kAllKinds},
    {313, "備考２", kAllKinds},
    {293, "画　像", kAllKinds},
    {291, "歩掛名称", kAllKinds},
    {142, "発注先No.", kAllKinds},
    {143, "発注先名", kAllKinds},
    {306, "URL", kAllKinds},
    {277, "補給率", kAllKinds},
    {177, "外部ｺｰﾄﾞ1", kAllKinds},
    {301, "外部ｺｰﾄﾞ2", kAllKinds},
    {325, "定価（明細）", kAllKinds},
    {326, "定価金額（明細）", kAllKinds},
    {333, "行区分", kAllKinds},
};
// Footer items of kinds 3 and 6, so only those two bits matter. Items 166 to 168, 160 and 309 to
// 312 are for kind 6 alone, 107 to 110 and 123 to 126 reach kind 3 but not kind 6, and the rest
// serve both.
constexpr ChooserEntry kCumulative[] = {
    {166, "税別金額  累計", K(6)},
    {167, "消費税  累計", K(6)},
    {168, "税込金額  累計", K(6)},
    {103, "見積金額  累計", kAllKinds},
    {104, "原価金額  累計", kAllKinds},
    {105, "粗利益  累計", kAllKinds},
    {106, "利益率  累計", kAllKinds},
    {107, "歩掛×見積数  累計", kAllKinds & ~(K(6))},
    {108, "歩掛×原価数  累計", kAllKinds & ~(K(6))},
    {109, "雑材額1(雑材率1×金額)累計", kAllKinds & ~(K(6))},
    {110, "雑材額2(雑材率2×金額)累計", kAllKinds & ~(K(6))},
    {111, "材料費  累計", kAllKinds},
    {112, "材料費原価  累計", kAllKinds},
    {113, "労務費  累計", kAllKinds},
    {114, "労務費原価  累計", kAllKinds},
    {115, "諸経費  累計", kAllKinds},
    {116, "諸経費原価  累計", kAllKinds},
    {117, "その他１  累計", kAllKinds},
    {118, "その他１原価  累計", kAllKinds},
    {119, "その他２  累計", kAllKinds},
    {120, "その他２原価  累計", kAllKinds},
    {121, "経費その他  累計", kAllKinds},
    {122, "経費その他原価  累計", kAllKinds},
    {123, "見積数×ﾏｽﾀ単価  累計", kAllKinds & ~(K(6))},
    {124, "原価数×ﾏｽﾀ原価  累計", kAllKinds & ~(K(6))},
    {125, "見積数×(単価-ﾏｽﾀ単価)累計", kAllKinds & ~(K(6))},
    {126, "原価数×(原価-ﾏｽﾀ原価)累計", kAllKinds & ~(K(6))},
    {160, "件数", K(6)},
    {309, "前月請求額　累計", K(6)},
    {310, "当月入金額　累計", K(6)},
    {311, "前月繰越額　累計", K(6)},
    {312, "当月請求額　累計", K(6)},
    {328, "定価金額　累計", kAllKinds},
};
// The header items of kind 4, offered next to kSystem. Item 131 gets a longer sample text on this
// kind than on the others; see SampleItemText.
constexpr ChooserEntry kItemClass[] = {
    {127, "分類名", kAllKinds},    {128, "品種ｺｰﾄﾞ(分類)", kAllKinds}, {98, "品名ﾏｽﾀｰNo.", kAllKinds},
    {132, "品名ﾏｽﾀ名", kAllKinds}, {131, "登録件数", kAllKinds},
};
// The detail items of kind 4. Several numbers shared with other tables carry other names here: 76
// is 率１ rather than 雑材率1(％), and 67 is 品  種 rather than 品種ｺｰﾄﾞ.
constexpr ChooserEntry kItemMaster[] = {
    {24, "行番号", kAllKinds},      {67, "品  種", kAllKinds},     {25, "品  番", kAllKinds},
    {68, "品名ｺｰﾄﾞ", kAllKinds},    {26, "品  名", kAllKinds},     {150, "品　名　２", kAllKinds},
    {323, "品　名　３", kAllKinds}, {28, "単  位", kAllKinds},     {29, "単　価", kAllKinds},
    {46, "原  価", kAllKinds},      {129, "歩掛１", kAllKinds},    {130, "歩掛２", kAllKinds},
    {174, "歩掛３", kAllKinds},     {175, "歩掛４", kAllKinds},    {300, "歩掛５", kAllKinds},
    {76, "率１", kAllKinds},        {78, "率２", kAllKinds},       {176, "ｾｯﾄ品番", kAllKinds},
    {306, "URL", kAllKinds},        {293, "画　像", kAllKinds},    {277, "補給率", kAllKinds},
    {177, "外部ｺｰﾄﾞ1", kAllKinds},  {301, "外部ｺｰﾄﾞ2", kAllKinds}, {305, "地域名", kAllKinds},
    {325, "定価", kAllKinds},
};
// Kind 5 has this header table of its own instead of a bit in kHeader: it adds items 142 and 143,
// which kHeader lacks. A change to a header item common to both must be made in both tables.
constexpr ChooserEntry kOrderHeader[] = {
    {0, "表  題", kAllKinds},         {1, "見積Ｎｏ．", kAllKinds},  {142, "発注先No.", kAllKinds},
    {143, "発注先名", kAllKinds},     {100, "提出先No.", kAllKinds}, {319, "提出先グループ名", kAllKinds},
    {4, "提出先 上", kAllKinds},      {5, "提出先 下", kAllKinds},   {43, "単価率", kAllKinds},
    {66, "担当者No.", kAllKinds},     {10, "担当者名", kAllKinds},   {14, "見積金額", kAllKinds},
    {44, "見積原価", kAllKinds},      {15, "工事名", kAllKinds},     {16, "工事場所", kAllKinds},
    {17, "有効期限", kAllKinds},      {18, "備  考", kAllKinds},     {184, "概  要", kAllKinds},
    {185, "支払条件", kAllKinds},     {19, "条件名１", kAllKinds},   {20, "条件名２", kAllKinds},
    {21, "条件名３", kAllKinds},      {22, "条件名４", kAllKinds},   {182, "条件名５", kAllKinds},
    {183, "条件名６", kAllKinds},     {23, "メモ欄", kAllKinds},     {144, "複数行メモ欄", kAllKinds},
    {169, "集計工事項目", kAllKinds},
};
// The detail items of kind 5, close to kMaterial but with the row number 24, a separate 67 and 68,
// and item 92.
constexpr ChooserEntry kOrderDetail[] = {
    {24, "行番号", kAllKinds},     {67, "品種ｺｰﾄﾞ", kAllKinds},       {68, "品ｺｰﾄﾞ", kAllKinds},
    {25, "品番", kAllKinds},       {26, "品名", kAllKinds},           {150, "品名２", kAllKinds},
    {323, "品名３", kAllKinds},    {27, "見積数量", kAllKinds},       {45, "原価数量", kAllKinds},
    {28, "単位", kAllKinds},       {29, "単価", kAllKinds},           {46, "原価", kAllKinds},
    {30, "金額", kAllKinds},       {47, "原価金額", kAllKinds},       {48, "粗利益", kAllKinds},
    {49, "利益率", kAllKinds},     {50, "工数", kAllKinds},           {51, "ﾏｽﾀ単価", kAllKinds},
    {52, "ﾏｽﾀ原価", kAllKinds},    {92, "見積数×ﾏｽﾀ単価", kAllKinds}, {177, "外部ｺｰﾄﾞ1", kAllKinds},
    {301, "外部ｺｰﾄﾞ2", kAllKinds},
};
// The cumulative items of kind 5, used in place of kCumulative. Only five are offered, and 107 is
// named 工数  累計 here.
constexpr ChooserEntry kOrderTotals[] = {
    {103, "見積金額  累計", kAllKinds}, {104, "原価金額  累計", kAllKinds}, {105, "粗利益  累計", kAllKinds},
    {106, "利益率  累計", kAllKinds},   {107, "工数  累計", kAllKinds},
};
// Kind 6 shows these on its header and footer bands, where the other kinds that use kHeader have
// kHeader on band code 1.
constexpr ChooserEntry kSelection[] = {
    {154, "選択受注区分", kAllKinds}, {155, "選択見積区分", kAllKinds}, {156, "選択提出先", kAllKinds},
    {157, "選択担当者", kAllKinds},   {165, "選択日付", kAllKinds},     {292, "選択自社名", kAllKinds},
    {295, "選択ﾌｧｲﾙ", kAllKinds},     {158, "ﾒｲﾝﾌｫﾙﾀﾞ名", kAllKinds},
};
// The detail items of kind 7. Apart from 277, the items from 276 to 282 occur in no other table.
constexpr ChooserEntry kTakeOff[] = {
    {24, "行番号", kAllKinds},   {68, "品ｺｰﾄﾞ", kAllKinds},        {25, "品  番", kAllKinds},
    {26, "品  名", kAllKinds},   {150, "品　名　２", kAllKinds},   {27, "見積数量", kAllKinds},
    {45, "原価数量", kAllKinds}, {28, "単  位", kAllKinds},        {276, "数量計", kAllKinds},
    {277, "補給率", kAllKinds},  {278, "数量×補給率", kAllKinds},  {279, "計算式名称", kAllKinds},
    {280, "計算式", kAllKinds},  {281, "複合単価名称", kAllKinds}, {282, "複合単価式", kAllKinds},
};

using ChooserList = std::span<const ChooserEntry>;

// The lists of a report kind and band code 1-4, in the order they are appended.
std::vector<ChooserList> listsFor(int kind, int band) {
    // Within a kind, any band code other than 1 to 4 falls to the inner default and returns all of
    // the kind's lists. ItemName depends on this when it passes 0, so a table added to one band
    // must be added to that default too. The spans point at the constant tables above, so no
    // entries are copied.
    switch (kind) {
        case 1:
            switch (band) {
                case 1:
                    return {kSystem, kOwnCompany, kHeader};
                case 2:
                    return {kDetail};
                case 3:
                    return {kSystem, kOwnCompany, kHeader, kTotals};
                case 4:
                    return {kDetailHeadings};
                default:
                    return {kSystem, kOwnCompany, kHeader, kDetail, kTotals, kDetailHeadings};
            }
        case 2:
            switch (band) {
                case 1:
                case 3:
                    return {kSystem, kOwnCompany, kHeader};
                case 2:
                    return {kMaterial};
                case 4:
                    // Kinds 2 and 7 offer the header items alone on band code 4, without the
                    // system and own-company items that band codes 1 and 3 put before them.
                    return {kHeader};
                default:
                    return {kSystem, kOwnCompany, kHeader, kMaterial};
            }
        case 3:
            switch (band) {
                case 1:
                    return {kSystem, kOwnCompany, kHeader};
                case 2:
                    return {kCost};
                case 3:
                    return {kSystem, kOwnCompany, kCumulative};
                case 4:
                    // Nothing is offered on band code 4 of kinds 3 to 6; FillItemChooser then
                    // shows a single row without an item.
                    return {};
                default:
                    return {kSystem, kOwnCompany, kHeader, kCost, kCumulative};
            }
        case 4:
            switch (band) {
                case 1:
                    return {kSystem, kItemClass};
                case 2:
                    return {kItemMaster};
                case 3:
                    return {kSystem};
                case 4:
                    return {};
                default:
                    return {kSystem, kItemClass, kItemMaster};
            }
        case 5:
            switch (band) {
                case 1:
                    return {kSystem, kOwnCompany, kOrderHeader};
                case 2:
                    return {kOrderDetail};
                case 3:
                    return {kSystem, kOwnCompany, kOrderTotals};
                case 4:
                    return {};
                default:
                    return {kSystem, kOwnCompany, kOrderHeader, kOrderDetail, kOrderTotals};
            }
        case 6:
            switch (band) {
                case 1:
                    return {kSystem, kSelection};
                case 2:
                    // Here the header items fill the detail band, and they come before the
                    // own-company items, the reverse of the order used by the other kinds.
                    return {kHeader, kOwnCompany};
                case 3:
                    return {kSystem, kSelection, kCumulative};
                case 4:
                    return {};
                default:
                    return {kSystem, kSelection, kHeader, kOwnCompany, kCumulative};
            }
        case 7:
            switch (band) {
                case 1:
                case 3:
                    return {kSystem, kOwnCompany, kHeader};
                case 2:
                    return {kTakeOff};
                case 4:
                    return {kHeader};
                default:
                    return {kSystem, kOwnCompany, kHeader, kTakeOff};
            }
        default:
            // An unknown kind has no lists. Callers then walk nothing, so its value is never used
            // as a shift count.
            return {};
    }
}

// Takes the whole text or nothing: "27" gives 27, "27x" fails because parsing stops before the
// end, and a number too large for int fails through ec. Spaces and a plus sign are refused, while
// a leading minus is accepted, so callers must still check the range.
std::optional<int> decimalOf(std::string_view digits) {
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return std::nullopt;
    }
    return n;
}

}  // namespace

// Items whose sample depends on the page settings or the report kind are built in the switch; the
// others come from kSamples. An item that gains such a dependency needs a case here, since the
// default reads the table without looking at the layout.
std::string SampleItemText(int ItemNo, const LayoutDocument& layout) {
    // This check keeps the table lookup at the end within bounds. It also gives an empty text for
    // the negative column numbers kTextColumn (-1) and kDeletedColumn (-2).
    if (ItemNo < 0 || ItemNo > kLastItemNo) {
        return {};
    }
    const PageDesign& page = layout.Page;
    switch (ItemNo) {
        case 2:
            // The page number's sample shows the decoration chosen in Combo2: 1 puts it in
            // parentheses, 2 between dashes, and any other value leaves it bare.
            switch (page.Combo2) {
                case 1:
                    return "(9999)";
                case 2:
                    return "-9999-";
                default:
                    return "9999";
            }
        case 7:
        case 8:
        case 9: {
            // Items 7, 8 and 9 map to positions 0, 1 and 2. A text typed for the item is its
            // sample; while it is empty the item's name stands in, so the object still shows
            // something.
            const std::string& typed = page.eMisM[static_cast<std::size_t>(ItemNo - 7)];
            if (!typed.empty()) {
                return typed;
            }
            static constexpr std::array<std::string_view, 3> kNames = {"見積文字１", "見積文字２",
                                                                       "見積文字３"};
            return std::string(kNames[static_cast<std::size_t>(ItemNo - 7)]);
        }
        case 131:
            // Kind 4 needs room for two numbers with a slash, the other kinds for a single
            // three-digit one.
            return layout.ReportKind == 4 ? "999/99999" : "999";
        case 299: {
            // An empty separator falls back to a slash. With it, rYMD1 0 gives "9999/99/99", 1 and
            // 2 give "99/99/99", and 3 drops the year and gives "99/99".
            const std::string s = page.EdKugiri.empty() ? std::string("/") : page.EdKugiri;
            switch (page.rYMD1) {
                case 0:
                    return "9999" + s + "99" + s + "99";
                case 1:
                case 2:
                    return "99" + s + "99" + s + "99";
                case 3:
                    return "99" + s + "99";
                default:
                    // A format outside 0 to 3 gives no date sample at all.
                    return {};
            }
        }
        case 302:
            // The year by itself follows the same setting as item 299: four digits for rYMD1 0,
            // otherwise two. Change both cases together, or the year and the full date disagree.
            return page.rYMD1 == 0 ? "9999" : "99";
        default:
            // The cast cannot see a negative number, because the check at the top has already
            // returned. Items 164 and 322 have an empty entry and no case above, so their sample
            // is empty.
            return std::string(kSamples[static_cast<std::size_t>(ItemNo)]);
    }
}

// Membership is by this list, not by how the sample looks: item 24 shows "999" and item 49
// "999.9", yet neither counts as numeric. A new numeric item must therefore be added here as well
// as to kSamples.
bool IsNumericItem(int ItemNo) {
    return inRanges(ItemNo,
                    {{11, 14},   {27, 27},   {29, 30},   {33, 34},   {44, 48},   {51, 65},   {69, 69},
                     {71, 71},   {74, 75},   {77, 77},   {79, 97},   {103, 105}, {107, 126}, {141, 141},
                     {166, 168}, {170, 173}, {186, 251}, {272, 272}, {274, 274}, {276, 276}, {278, 278},
                     {296, 298}, {307, 307}, {309, 312}, {325, 330}});
}

// Every range here lies inside one of IsNumericItem's, so a yen item is also numeric. The reverse
// does not hold: 29, 30 and 325 are numeric without being yen items. Keep this when adding a
// range.
bool IsYenItem(int ItemNo) {
    return inRanges(ItemNo, {{11, 14},
                             {44, 44},
                             {53, 65},
                             {170, 173},
                             {186, 251},
                             {296, 298},
                             {307, 307},
                             {309, 312},
                             {326, 330}});
}

// Covers the amounts 186 to 245 and the names 252 to 271. Items 246 to 251 lie between them and
// are left out, although they are numeric and yen items.
bool HasExpenseCategory(int ItemNo) {
    return inRanges(ItemNo, {{186, 245}, {252, 271}});
}

// Rebuilds the chooser from nothing, so the caller's earlier rows and marks are lost. Rows keep
// the order of listsFor and, within a list, that of the table.
void FillItemChooser(ItemChooser& Grid, int ReportKind, int BandCode, const LayoutDocument& layout,
                     int CurrentLayout) {
    Grid.clear();
    for (const ChooserList list : listsFor(ReportKind, BandCode)) {
        for (const ChooserEntry& e : list) {
            // For kind 1 the mask is 2: item 100 with mask 252 is dropped, item 11 with mask 66 is
            // kept.
            if ((e.kinds & K(ReportKind)) != 0) {
                Grid.push_back({std::string(e.name), e.item, false});
            }
        }
    }
    // The chooser keeps at least one row, so a band with nothing to offer, such as code 4 of kind
    // 3, gets one default-built row. Code reading the rows must therefore test ItemNo before using
    // it, as MarkPlacedItems does.
    if (Grid.empty()) {
        Grid.push_back({});
    }
    // Has to come last: it marks rows that are already in the list, and they were all added with
    // Placed false.
    MarkPlacedItems(Grid, layout, CurrentLayout);
}

// The band's own lists are searched first, then all lists of the kind through code 0. For kind 3
// and band code 2, item 328 is not in kCost, so the second pass finds it in kCumulative. The first
// match wins.
std::string ItemName(int ItemNo, int ReportKind, int BandCode) {
    for (const int code : {BandCode, 0}) {
        for (const ChooserList list : listsFor(ReportKind, code)) {
            for (const ChooserEntry& e : list) {
                // An entry masked out for the kind does not supply a name. Item 11 is in kHeader,
                // but for kind 2 its mask fails in both passes, and the result is "印刷項目 11".
                if (e.item == ItemNo && (e.kinds & K(ReportKind)) != 0) {
                    return std::string(e.name);
                }
            }
        }
    }
    return "印刷項目 " + std::to_string(ItemNo);
}

// Only ever sets marks and never clears one, so the rows must arrive with Placed false for the
// result to reflect the layout as it stands. Only objects of CurrentLayout count.
void MarkPlacedItems(ItemChooser& Grid, const LayoutDocument& layout, int CurrentLayout) {
    const std::string digit = std::to_string(CurrentLayout);
    for (ChooserRow& row : Grid) {
        // An item printed by itself is found by its name: item 27 on layout 1 is "KPrt127". The
        // number is not padded, and the parts have no separator, so the scheme relies on a layout
        // number of one digit; SampleCaption does too, reading the item from the sixth character.
        if (row.ItemNo && layout.Exists("KPrt" + digit + std::to_string(*row.ItemNo))) {
            row.Placed = true;
        }
    }
    // An item printed as a grid column has no object name of its own, so the grids have to be
    // opened. All four bands are searched, which means a column on another band also marks the
    // row.
    for (const int band : {kHeaderBand, kDetailBand, kFooterBand, kTitleBand}) {
        for (const std::string& name : layout.BandOrder(band)) {
            if (!name.starts_with("MPrt" + digit)) {
                continue;
            }
            // The prefix alone does not prove the type; a null result means there is no detail
            // grid under that name, and it is passed over.
            const auto* grid = layout.Find<printables::TZEMeisaiGridEx>(name);
            if (grid == nullptr) {
                continue;
            }
            for (int c = 0; c < grid->ColCount(); ++c) {
                const int item = grid->GetColItemNo(c);
                // -1 is a column printing fixed text, which uses no item.
                if (item == -1) {
                    continue;
                }
                for (ChooserRow& row : Grid) {
                    if (row.ItemNo && *row.ItemNo == item) {
                        row.Placed = true;
                        // Leaves only the row search; the loop goes on with the grid's next
                        // column.
                        break;
                    }
                }
            }
        }
    }
}

// Gives the sample for an object whose name carries an item number, and none for any other name.
// "KPrt127" skips "KPrt1", reads 27 and gives "999999". A number above kLastItemNo still returns a
// caption, but an empty one, which is different from none.
std::optional<std::string> SampleCaption(std::string_view Name, const LayoutDocument& layout) {
    if (!Name.starts_with("KPr")) {
        return std::nullopt;
    }
    // The length test comes first because substr throws when the start lies beyond the end. Three
    // characters are enough for the largest item number, and in "KPrt1150B" the limit already cuts
    // off the B.
    std::string_view digits = Name.size() > 5 ? Name.substr(5, 3) : std::string_view();
    // With a shorter number the suffix falls inside the three characters: "KPrt127B" gives "27B",
    // which becomes "27". The empty test must stay first, since back() on an empty view is
    // undefined.
    if (!digits.empty() && (digits.back() == 'B' || digits.back() == 'C')) {
        digits.remove_suffix(1);
    }
    const auto item = decimalOf(digits);
    // Covers names that end after the layout digit as well as those with something other than a
    // number in that place.
    if (!item) {
        return std::nullopt;
    }
    return SampleItemText(*item, layout);
}

// Names that yield no caption are skipped without a call, so those objects keep what they show.
// The callback does the writing; the layout is only read here.
void SetSampleCaptions(
    const std::vector<std::string>& Names, const LayoutDocument& layout,
    const std::function<void(const std::string& name, const std::string& caption)>& setCaption) {
    for (const std::string& name : Names) {
        if (const auto caption = SampleCaption(name, layout)) {
            // May be called with an empty text, for example for item 164, so the callback has to
            // accept one.
            setCaption(name, *caption);
        }
    }
}

}  // namespace layouteditor
