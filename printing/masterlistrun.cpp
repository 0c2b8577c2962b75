/*
 * Ties a list number to everything needed to print that master list: its menu entry, captions and
 * job title, the check on the code range typed for it, and the form object that draws it. A
 * constant table is the one source, and the lookup by number is the step the other functions build
 * on. Control runs from a menu name to a number, from the number and paper choice to a newly made
 * form, and then to the range set on that form. The number must stay the same between the last two
 * steps, because one form class serves several lists.
 */
#include "printing/masterlistrun.h"

#include <array>
#include <charconv>
#include <stdexcept>

namespace printing {

namespace {

using F = MasterListForm;

// The order here is the order handed out by MasterLists, while lookups go by the number in each
// entry, so rows can be moved without breaking them. Numbers must stay unique, since a search
// stops at the first match. Only lists 9 and 13 carry a B4 form, and they are also the two that do
// not offer a column count.
constexpr std::array<MasterListEntry, 15> kLists{{
    {9, "MnList9", "提出先(&C)", "提出先ﾏｽﾀ 印刷", "提出先", F::TFrmQrTis, F::TFrQrTisB4, 4, false},
    {6, "MnList6", "備考(&B)", "備考ﾏｽﾀ 印刷", "備考", F::TFrmQrTnt2, std::nullopt, 3, true},
    {7, "MnList7", "工事項目名(&K)", "工事項目ﾏｽﾀ 印刷", "明細ｸﾞﾙｰﾌﾟ", F::TFrmQrTnt2, std::nullopt, 3, true},
    {8, "MnList8", "単位(&T)", "単位ﾏｽﾀ 印刷", "単位", F::TFrmQrTnt2, std::nullopt, 2, true},
    {5, "MnList5", "担当者(&P)", "担当者ﾏｽﾀ 印刷", "担当者", F::TFrmQrTnt2, std::nullopt, 3, true},
    {10, "MnList10", "複合単価式(&F)", "複合単価式ﾏｽﾀ 印刷", "複合単価式", F::TFrmQrFuk, std::nullopt, 4,
     true},
    {11, "MnList11", "計算式(&D)", "計算式ﾏｽﾀ 印刷", "計算式", F::TFrmQrKis, std::nullopt, 4, true},
    {12, "MnList12", "条件名(&J)", "条件名ﾏｽﾀ 印刷", "条件名", F::TFrmQrJMe, std::nullopt, 4, true},
    {14, "MnList14", "明細印刷ﾍｯﾀﾞ(&A)", "明細印刷ﾍｯﾀﾞﾌｧｲﾙ 印刷", "明細印刷ﾍｯﾀﾞ", F::TFrmQRPrh, std::nullopt,
     2, true},
    {16, "MnList16", "発注先(&N)", "発注先ﾏｽﾀ 印刷", "発注先", F::TFrmQrTnt2, std::nullopt, 3, true},
    {17, "MnList17", "自社名(&M)", "自社名ﾏｽﾀ 印刷", "自社名", F::TFrmQrSya, std::nullopt, 3, true},
    {19, "MnList19", "グループ名(&O)", "ｸﾞﾙｰﾌﾟ名ﾏｽﾀ 印刷", "ｸﾞﾙｰﾌﾟ名", F::TFrmQrTnt2, std::nullopt, 3, true},
    {13, "MnList13", "品種(&S)", "品種ﾏｽﾀ 印刷", "品種", F::TFrmQrHsy, F::TFrQrHsyB4, 4, false},
    {15, "MnList15", "ｾｯﾄ品番(&E)", "ｾｯﾄ品番ﾏｽﾀ 印刷", "ｾｯﾄ品番", F::TFrmQrSet, std::nullopt, 5, true},
    {18, "MnList18", "分類(&I)", "分類ﾏｽﾀ 印刷", "分類", F::TFrmQrHme, std::nullopt, 3, true},
}};

// A run of ASCII digits as a number; nothing for anything else (or a number out of range).
std::optional<int> digitsValue(std::string_view text) {
    // from_chars reports an error on empty text, so the test below ends before front() is reached;
    // keep that order. It also stops at the first character that is no digit, which is why the end
    // is compared: "12a" gives nothing, "007" gives 7. A leading minus would be accepted by
    // from_chars and is refused separately.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' ||
        text.front() == '+') {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::span<const MasterListEntry> MasterLists() {
    return kLists;
}

// The pointer goes into the constant table, so it stays valid for the whole program and must not
// be deleted.
const MasterListEntry* FindMasterList(int no) {
    for (const MasterListEntry& list : kLists) {
        if (list.no == no) {
            return &list;
        }
    }
    return nullptr;
}

int MasterListNoFromName(std::string_view menuName) {
    constexpr std::string_view prefix = "MnList";
    if (!menuName.starts_with(prefix) || menuName.size() == prefix.size()) {
        return 0;
    }
    const std::optional<int> no = digitsValue(menuName.substr(prefix.size()));
    // Digits alone are not enough: "MnList4" parses to 4 but has no entry in the table, so it
    // gives 0 as well. That works as the "no list" value because no entry has the number 0.
    return no && FindMasterList(*no) != nullptr ? *no : 0;
}

std::string MasterListJobTitle(const MasterListEntry& list) {
    return "'" + std::string(list.titleWord) + " ﾏｽﾀﾘｽﾄ'";
}

std::optional<CodeRange> ReadCodeRange(std::string_view firstText, std::string_view lastText) {
    CodeRange range;
    // Both edits go through the same steps, each writing through a pointer to its own half of the
    // range. An empty edit leaves the 0 already there. So "" and "20" give 0 to 20, two empty
    // edits give 0 to 0, and "5" with an empty last code fails the comparison below.
    for (auto [text, value] : {std::pair{firstText, &range.first}, std::pair{lastText, &range.last}}) {
        if (text.empty()) {
            continue;
        }
        const std::optional<int> v = digitsValue(text);
        if (!v) {
            return std::nullopt;
        }
        *value = *v;
    }
    if (range.last < range.first) {
        return std::nullopt;
    }
    return range;
}

std::unique_ptr<MasterListBase> MakeMasterListForm(int no, bool b4, core::TFrmDbm& dbm,
                                                   print::PrinterPage* printer) {
    const MasterListEntry* list = FindMasterList(no);
    if (list == nullptr) {
        throw std::invalid_argument("no master list " + std::to_string(no));
    }
    // Asking for B4 on a list without such a form quietly falls back to its normal form: list 6
    // with `b4` set still gives TFrmQrTnt2, while list 9 gives TFrQrTisB4.
    const F form = b4 && list->b4Form ? *list->b4Form : list->form;
    switch (form) {
        case F::TFrmQrTnt2:
            return std::make_unique<printing::TFrmQrTnt2>(dbm, printer);
        case F::TFrmQrTis:
            return std::make_unique<printing::TFrmQrTis>(dbm, printer);
        case F::TFrmQrFuk:
            return std::make_unique<printing::TFrmQrFuk>(dbm, printer);
        case F::TFrmQrKis:
            return std::make_unique<printing::TFrmQrKis>(dbm, printer);
        case F::TFrmQrJMe:
            return std::make_unique<printing::TFrmQrJMe>(dbm, printer);
        case F::TFrmQrHsy:
            return std::make_unique<printing::TFrmQrHsy>(dbm, printer);
        case F::TFrmQRPrh:
            return std::make_unique<printing::TFrmQRPrh>(dbm, printer);
        case F::TFrmQrSet:
            return std::make_unique<printing::TFrmQrSet>(dbm, printer);
        case F::TFrmQrSya:
            return std::make_unique<printing::TFrmQrSya>(dbm, printer);
        case F::TFrQrTisB4:
            return std::make_unique<printing::TFrQrTisB4>(dbm, printer);
        case F::TFrQrHsyB4:
            return std::make_unique<printing::TFrQrHsyB4>(dbm, printer);
        case F::TFrmQrHme:
            return std::make_unique<printing::TFrmQrHme>(dbm, printer);
    }
    // Reached only if the table names a form that has no case above, so a new enumerator needs its
    // case here too.
    throw std::invalid_argument("no master list form");
}

void SetMasterListRange(MasterListBase& form, int no, int first, int& last, int columns) {
    // The form's actual class decides, not the number. TFrmQrTnt2 prints six different lists, so
    // it also has to be told which one; pass the same `no` the form was made with.
    if (auto* codeAndName = dynamic_cast<TFrmQrTnt2*>(&form)) {
        codeAndName->SetRange(first, last, static_cast<std::int16_t>(no), columns);
    } else {
        form.SetRange(first, last, columns);
    }
}

}  // namespace printing
