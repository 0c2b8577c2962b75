/*
 * Holds the fixed layouts of the master lists as data: where each caption and row value stands,
 * how it is aligned and where its text comes from. Constant label arrays, written with cap, fld
 * and val, come in pairs of one for the caption band and one for a row. makeLayouts joins each
 * pair with its band heights and title positions through a4 or b4, and listLayout builds the whole
 * set on its first call and hands out references to it. The layouts refer to the label arrays
 * without copying them, so the arrays must last as long as the program.
 */
#include "printing/masterlistlayouts.h"

#include <array>

namespace printing {

namespace {

// These names stand for the two flags of a label, right first and then fit. All four are plain
// bool, so the compiler accepts a kFit put where kR or kL belongs.
constexpr bool kR = true;
constexpr bool kL = false;
constexpr bool kFit = true;
constexpr bool kFix = false;

// A column caption: fixed, left-aligned.
constexpr ListLabelDef cap(int x, int y, int w, std::string_view text) {
    return {x, y, w, kL, kFix, ListValue::Caption, text};
}
// A field of the current row.
constexpr ListLabelDef fld(int x, int y, int w, bool right, bool fit, std::string_view field) {
    // The last member is the name of a field here, while in a caption it is the printed text
    // itself.
    return {x, y, w, right, fit, ListValue::Field, field};
}
// A value the engine or the form works out by its kind. The field name is needed only for kinds
// that read a field given here, such as PartField; the others leave it empty.
constexpr ListLabelDef val(int x, int y, int w, bool right, bool fit, ListValue value,
                           std::string_view field = {}) {
    return {x, y, w, right, fit, value, field};
}

// The second caption has no text of its own. TFrmQrTnt2::SetRange fills it with the name caption
// of the chosen list.
constexpr std::array kTnt2Header{
    cap(8, 2, 33, "ｺｰﾄﾞ"),
    val(50, 2, 46, kL, kFit, ListValue::ListNameCaption),
};
// Code and name are given by kind and not by field, because the field names change with the list:
// fTanCD and fTMei for list 5, fCode and fMei for list 8.
constexpr std::array kTnt2Rows{
    val(8, 2, 24, kR, kFit, ListValue::ListCode),
    val(50, 2, 37, kL, kFit, ListValue::ListName),
};

constexpr std::array kTisHeader{
    cap(8, 2, 33, "ｺｰﾄﾞ"),       cap(50, 2, 79, "提出先上段"),  cap(492, 2, 49, "単価率"),
    cap(552, 2, 65, "端数処理"), cap(50, 18, 79, "提出先下段"),
};
// The rounding code and its text stand side by side, at 557 and 568, under the one caption at 552.
// The second line at 17 must stay inside the row height of 36 set in makeLayouts.
constexpr std::array kTisRows{
    fld(5, 2, 32, kR, kFit, "fTeiCD"),
    fld(50, 2, 33, kL, kFit, "fTei1"),
    fld(492, 2, 46, kR, kFit, "fTRitsu"),
    fld(557, 2, 8, kR, kFit, "fHasu"),
    val(568, 2, 59, kL, kFit, ListValue::RoundingName),
    fld(50, 17, 33, kL, kFit, "fTei2"),
};

constexpr std::array kFukHeader{
    cap(8, 2, 33, "ｺｰﾄﾞ"),
    cap(50, 2, 39, "名称"),
    cap(214, 2, 115, "複合単価計算式"),
    cap(650, 2, 47, "ﾏﾙﾒ桁"),
    cap(214, 18, 115, "複合原価計算式"),
    cap(650, 18, 48, "ﾏﾙﾒ桁"),
};
constexpr std::array kFukRows{
    fld(8, 2, 32, kR, kFit, "fCD"),       fld(50, 2, 37, kL, kFit, "fMei"),
    fld(214, 2, 45, kL, kFit, "fSiki1"),  fld(682, 2, 8, kL, kFit, "fMaru1"),
    fld(214, 18, 45, kL, kFit, "fSiki2"), fld(682, 18, 8, kL, kFit, "fMaru2"),
};

constexpr std::array kKisHeader{
    cap(8, 2, 42, "品種"),          cap(55, 2, 42, "品番"),        cap(95, 2, 42, "名称"),
    cap(220, 2, 42, "範囲"),        cap(328, 2, 73, "品種範囲"),   cap(462, 2, 75, "品番範囲１"),
    cap(612, 2, 77, "品番範囲２"),  cap(95, 18, 82, "単価計算式"), cap(328, 18, 25, "桁"),
    cap(360, 18, 89, "原価計算式"), cap(593, 18, 24, "桁"),        cap(614, 18, 35, "ｵｰﾄ"),
};
// The two fields of a range share one caption: fHSyuS at 320 and fHSyuE at 362 both stand under
// 品種範囲 at 328. The range kind and the recalculation code print as text only, without their
// numbers.
constexpr std::array kKisRows{
    fld(8, 2, 32, kR, kFit, "fCD1"),
    fld(47, 2, 40, kR, kFit, "fCD2"),
    fld(95, 2, 37, kL, kFit, "fMei"),
    val(220, 2, 8, kL, kFit, ListValue::RangeKindName),
    fld(320, 2, 32, kR, kFit, "fHSyuS"),
    fld(362, 2, 32, kR, kFit, "fHSyuE"),
    fld(450, 2, 40, kR, kFit, "fHinS1"),
    fld(497, 2, 40, kR, kFit, "fHinE1"),
    fld(600, 2, 40, kR, kFit, "fHinS2"),
    fld(647, 2, 40, kR, kFit, "fHinE2"),
    fld(95, 18, 45, kL, kFit, "fSiki1"),
    fld(328, 18, 8, kL, kFit, "fMaru1"),
    fld(360, 18, 45, kL, kFit, "fSiki2"),
    fld(593, 18, 8, kL, kFit, "fMaru2"),
    val(614, 18, 8, kL, kFit, ListValue::RecalcName),
};

constexpr std::array kJMeHeader{
    cap(8, 2, 33, "ｺｰﾄﾞ"),         cap(50, 2, 39, "名称"),         cap(198, 2, 75, "6.工事名"),
    cap(282, 2, 87, "7.工事場所"), cap(366, 2, 91, "8.有効期限"),  cap(450, 2, 55, "9.備考"),
    cap(538, 2, 55, "10.概要"),    cap(626, 2, 87, "11.支払条件"),
};
// The width of a fitted label is not the room it has. fMei1 is 45 wide here but has 84 before
// fMei2 starts at 282, and longer text is condensed by FitRowLabels.
constexpr std::array kJMeRows{
    fld(8, 2, 32, kR, kFit, "fCD"),     fld(50, 2, 37, kL, kFit, "fMei"),
    fld(198, 2, 45, kL, kFit, "fMei1"), fld(282, 2, 45, kL, kFit, "fMei2"),
    fld(366, 2, 45, kL, kFit, "fMei3"), fld(450, 2, 45, kL, kFit, "fMei4"),
    fld(538, 2, 45, kL, kFit, "fMei5"), fld(626, 2, 45, kL, kFit, "fMei6"),
};

constexpr std::array kHsyHeader{
    cap(8, 2, 33, "ｺｰﾄﾞ"),   cap(50, 2, 39, "名称"),   cap(292, 2, 29, "率１"),
    cap(336, 2, 33, "率２"), cap(380, 2, 45, "式No."), cap(432, 2, 113, "複合単価計算式"),
};
// fFTanCD prints the formula's number, and the label at 432 prints the name looked up for it, so
// both must stay on the same line.
constexpr std::array kHsyRows{
    fld(8, 2, 32, kR, kFit, "fCD"),       fld(50, 2, 37, kL, kFit, "fMei"),
    fld(292, 2, 24, kR, kFit, "fRi1"),    fld(336, 2, 24, kR, kFit, "fRi2"),
    fld(388, 2, 32, kR, kFit, "fFTanCD"), val(432, 2, 45, kL, kFit, ListValue::FormulaName),
};

constexpr std::array kPrhHeader{
    cap(2, 2, 33, "ｺｰﾄﾞ"),        cap(38, 2, 35, "名称"),           cap(184, 2, 49, "品名欄"),
    cap(648, 2, 49, "数量欄"),    cap(50, 18, 55, "単位欄"),        cap(100, 18, 53, "単価欄"),
    cap(184, 18, 49, "金額欄"),   cap(274, 18, 55, "備考欄"),       cap(480, 18, 57, "品番欄"),
    cap(591, 18, 34, "行欄"),     cap(648, 18, 63, "日付欄"),       cap(50, 34, 55, "画像欄"),
    cap(183, 34, 70, "印刷表題"), cap(290, 34, 95, "次葉繰越文字"), cap(506, 34, 63, "合計文字"),
};
// One record takes three lines, at 2, 18 and 34, within a row height of 54. A value has to keep
// the line of its caption in kPrhHeader, or it prints under another one.
constexpr std::array kPrhRows{
    fld(8, 2, 16, kR, kFit, "fCD"),        fld(30, 2, 37, kL, kFit, "fMei"),
    fld(184, 2, 47, kL, kFit, "fHinM"),    fld(648, 2, 43, kL, kFit, "fSuM"),
    fld(50, 18, 30, kL, kFit, "fTaniM"),   fld(100, 18, 90, kL, kFit, "fTanM"),
    fld(184, 18, 46, kL, kFit, "fKinM"),   fld(274, 18, 212, kL, kFit, "fBiM"),
    fld(480, 18, 61, kL, kFit, "fHBanM"),  fld(599, 18, 15, kL, kFit, "fGyoM"),
    fld(648, 18, 56, kL, kFit, "fYMDM"),   fld(51, 34, 90, kL, kFit, "fImgM"),
    fld(184, 34, 90, kL, kFit, "fHyoM"),   fld(288, 34, 180, kL, kFit, "fMoji1"),
    fld(504, 34, 180, kL, kFit, "fMoji2"),
};

// The set's captions are on the first line and the part's on the second, which shows that they
// belong to different rows.
constexpr std::array kSetHeader{
    cap(8, 2, 65, "ｾｯﾄ品番"),   cap(70, 2, 35, "名称"),   cap(144, 18, 25, "行"),
    cap(168, 18, 49, "品ｺｰﾄﾞ"), cap(216, 18, 41, "名称"), cap(664, 18, 38, "倍数"),
};
// All labels stand at 2 although the captions use two lines, because a set's head and each of its
// parts are rows of their own, 19 high. TFrmQrSet::RowText leaves one group blank in each row.
constexpr std::array kSetRows{
    val(8, 2, 40, kR, kFit, ListValue::SetCode, "fCD"),
    val(56, 2, 45, kL, kFit, ListValue::SetName),
    val(136, 2, 24, kR, kFit, ListValue::PartField, "fGyo"),
    val(168, 2, 40, kR, kFit, ListValue::PartField, "fHinCD"),
    val(216, 2, 45, kL, kFit, ListValue::PartName),
    val(674, 2, 16, kR, kFit, ListValue::PartField, "fBai"),
};

constexpr std::array kSyaHeader{
    cap(8, 2, 33, "ｺｰﾄﾞ"),        cap(50, 2, 79, "社名"),     cap(281, 2, 49, "名称２"),
    cap(512, 2, 65, "名称３"),    cap(50, 18, 79, "住所１"),  cap(281, 18, 49, "住所２"),
    cap(512, 18, 65, "郵便番号"), cap(281, 34, 79, "電話１"), cap(401, 34, 79, "FAX番号"),
};
// The telephone numbers are on a third line at 34, which is why this list needs a row height of
// 52.
constexpr std::array kSyaRows{
    fld(5, 2, 32, kR, kFit, "fCD"),       fld(50, 2, 35, kL, kFit, "fMei1"),
    fld(281, 2, 35, kL, kFit, "fMei2"),   fld(512, 2, 35, kL, kFit, "fMei3"),
    fld(50, 17, 36, kL, kFit, "fAdd1"),   fld(281, 18, 36, kL, kFit, "fAdd2"),
    fld(512, 18, 40, kL, kFit, "fYubin"), fld(281, 34, 33, kL, kFit, "fTel1"),
    fld(401, 34, 29, kL, kFit, "fTel2"),
};

constexpr std::array kTisB4Header{
    cap(8, 2, 33, "ｺｰﾄﾞ"),         cap(48, 2, 87, "提出先上段"), cap(512, 2, 89, "住所１"),
    cap(976, 2, 65, "電話１"),     cap(1088, 2, 65, "電話２"),   cap(1200, 2, 65, "郵便番号"),
    cap(48, 16, 80, "提出先下段"), cap(512, 16, 65, "住所２"),   cap(976, 16, 49, "単価率"),
    cap(1032, 16, 65, "端数処理"), cap(1104, 16, 57, "印刷No."), cap(48, 32, 80, "グループ名"),
};
// Fixed labels carry their real width, unlike the fitted ones, so a change of x has to keep them
// clear of the next label. fTel1 runs from 976 for 112 and ends at 1088, exactly where fTel2
// starts.
constexpr std::array kTisB4Rows{
    fld(8, 2, 32, kR, kFit, "fTeiCD"),     fld(48, 2, 452, kL, kFit, "fTei1"),
    fld(512, 2, 457, kL, kFix, "fAdd1"),   fld(976, 2, 112, kL, kFix, "fTel1"),
    fld(1088, 2, 112, kL, kFix, "fTel2"),  fld(1200, 2, 64, kL, kFix, "fYubin"),
    fld(48, 16, 456, kL, kFix, "fTei2"),   fld(512, 16, 456, kL, kFix, "fAdd2"),
    fld(992, 18, 24, kR, kFit, "fTRitsu"), val(1032, 18, 65, kL, kFix, ListValue::RoundingName),
    fld(1128, 18, 25, kL, kFix, "fPNo"),   val(48, 32, 456, kL, kFix, ListValue::GroupName),
};

constexpr std::array kHsyB4Header{
    cap(8, 2, 33, "ｺｰﾄﾞ"),        cap(50, 2, 39, "名称"),       cap(292, 2, 29, "率１"),
    cap(328, 2, 33, "率２"),      cap(380, 2, 45, "式No."),     cap(432, 2, 113, "複合単価計算式"),
    cap(624, 2, 49, "補給率"),    cap(120, 24, 65, "歩掛名１"), cap(352, 24, 65, "歩掛名２"),
    cap(584, 24, 65, "歩掛名３"), cap(816, 24, 65, "歩掛名４"), cap(1048, 24, 65, "歩掛名５"),
};
// The five names on the second line are 225 wide and 232 apart, leaving a gap of 7: the first ends
// at 345 and the second starts at 352.
constexpr std::array kHsyB4Rows{
    fld(8, 2, 32, kR, kFit, "fCD"),           fld(50, 2, 37, kL, kFit, "fMei"),
    fld(284, 2, 24, kR, kFit, "fRi1"),        fld(320, 2, 24, kR, kFit, "fRi2"),
    fld(388, 2, 32, kR, kFit, "fFTanCD"),     val(432, 2, 141, kL, kFit, ListValue::FormulaName),
    fld(640, 2, 24, kR, kFit, "fHokyu"),      fld(120, 24, 225, kL, kFix, "fKakeMei1"),
    fld(352, 24, 225, kL, kFix, "fKakeMei2"), fld(584, 24, 225, kL, kFix, "fKakeMei3"),
    fld(816, 24, 225, kL, kFix, "fKakeMei4"), fld(1048, 24, 225, kL, kFix, "fKakeMei5"),
};

constexpr std::array kHmeHeader{
    cap(8, 2, 33, "ｺｰﾄﾞ"),
    cap(50, 2, 39, "品種"),
    cap(90, 2, 39, "名称"),
};
// fCD and fHinsyu are both right-aligned codes with the same width of 32. Only the name is
// left-aligned.
constexpr std::array kHmeRows{
    fld(8, 2, 32, kR, kFit, "fCD"),
    fld(50, 2, 32, kR, kFit, "fHinsyu"),
    fld(90, 2, 37, kL, kFit, "fMei"),
};

// An A4 layout: margins 100 all round (right 50 for the own-company list).
ListLayout a4(std::string_view name, int header, int row, int titleWidth, int noteX,
              std::span<const ListLabelDef> headerLabels, std::span<const ListLabelDef> rowLabels) {
    // Members not set below keep the defaults of ListLayout, among them the margins. A list that
    // differs changes them on the returned layout.
    ListLayout l;
    l.formName = name;
    l.titleHeight = 19;
    l.headerHeight = header;
    l.rowHeight = row;
    l.titleWidth = titleWidth;
    l.noteX = noteX;
    l.dateX = 560;
    l.pageX = 654;
    l.header = headerLabels;
    l.rows = rowLabels;
    return l;
}

ListLayout b4(std::string_view name, int header, int titleWidth, int noteX,
              std::span<const ListLabelDef> headerLabels, std::span<const ListLabelDef> rowLabels) {
    // The one height serves both the caption band and the row, so 52 gives 52 for each. a4 has to
    // run first, since it sets the title height and the date and page positions that are replaced
    // below.
    ListLayout l = a4(name, header, header, titleWidth, noteX, headerLabels, rowLabels);
    l.rightMargin = 50;
    l.b4 = true;
    l.titleHeight = 20;
    l.dateX = 1000;
    l.pageX = 1102;
    return l;
}

std::array<ListLayout, kMasterListFormCount> makeLayouts() {
    std::array<ListLayout, kMasterListFormCount> all;
    // Layouts are placed by the value of the form, so the order of the lines below does not
    // matter. A form added to the enumeration needs its own line here, or its layout stays without
    // labels.
    auto at = [&all](MasterListForm f) -> ListLayout& { return all[static_cast<std::size_t>(f)]; };
    at(MasterListForm::TFrmQrTnt2) = a4("TFrmQrTnt2", 19, 19, 143, 184, kTnt2Header, kTnt2Rows);
    // Has to follow the assignment above, which replaces the whole layout. The title of this form
    // changes with the list, so its label is sized to the text instead of keeping 143.
    at(MasterListForm::TFrmQrTnt2).titleFit = true;
    at(MasterListForm::TFrmQrTis) = a4("TFrmQrTis", 36, 36, 145, 160, kTisHeader, kTisRows);
    at(MasterListForm::TFrmQrFuk) = a4("TFrmQrFuk", 36, 36, 177, 192, kFukHeader, kFukRows);
    at(MasterListForm::TFrmQrKis) = a4("TFrmQrKis", 36, 36, 145, 160, kKisHeader, kKisRows);
    at(MasterListForm::TFrmQrJMe) = a4("TFrmQrJMe", 19, 19, 145, 152, kJMeHeader, kJMeRows);
    at(MasterListForm::TFrmQrHsy) = a4("TFrmQrHsy", 19, 19, 137, 144, kHsyHeader, kHsyRows);
    at(MasterListForm::TFrmQRPrh) = a4("TFrmQRPrh", 54, 54, 169, 176, kPrhHeader, kPrhRows);
    // The only list whose caption band is higher than its row: 36 for two lines of captions, 19
    // for one line of values.
    at(MasterListForm::TFrmQrSet) = a4("TFrmQrSet", 36, 19, 169, 176, kSetHeader, kSetRows);
    at(MasterListForm::TFrmQrSya) = a4("TFrmQrSya", 52, 52, 145, 160, kSyaHeader, kSyaRows);
    at(MasterListForm::TFrmQrSya).rightMargin = 50;
    at(MasterListForm::TFrQrTisB4) = b4("TFrQrTisB4", 52, 145, 160, kTisB4Header, kTisB4Rows);
    at(MasterListForm::TFrQrHsyB4) = b4("TFrQrHsyB4", 44, 137, 144, kHsyB4Header, kHsyB4Rows);
    at(MasterListForm::TFrmQrHme) = a4("TFrmQrHme", 19, 19, 137, 144, kHmeHeader, kHmeRows);
    return all;
}

}  // namespace

const ListLayout& listLayout(MasterListForm form) {
    // Built once, on the first call, and kept until the program ends, so a form can hold the
    // returned reference for its whole life.
    static const std::array<ListLayout, kMasterListFormCount> layouts = makeLayouts();
    // The checked access throws std::out_of_range for a value outside the enumeration instead of
    // reading past the array.
    return layouts.at(static_cast<std::size_t>(form));
}

}  // namespace printing
