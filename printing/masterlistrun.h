// The master lists as the main window's 帳票 menu and the list print dialog know them: one table
// of the fifteen lists (menu entry, captions, job title, list form, range digits, column count,
// paper kinds), the range rule of the dialog and the form of each list.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "printing/masterlist.h"

namespace printing {

struct MasterListEntry {
    int no = 0;
    std::string_view menuName;             // the menu entry's object name, "MnList9"
    std::string_view menuCaption;          // "提出先(&C)"
    std::string_view dialogCaption;        // "提出先ﾏｽﾀ 印刷"
    std::string_view titleWord;            // the job title's word, "提出先"
    MasterListForm form;                   // the A4 form
    std::optional<MasterListForm> b4Form;  // the B4 landscape form, for the two lists that have one
    int digits = 3;                        // the range edits' length
    bool columns = true;                   // the column count is offered
};

// Lists 5 to 19 in the menu's order.
std::span<const MasterListEntry> MasterLists();
// The entry of list `no`; null for a number that is no list.
const MasterListEntry* FindMasterList(int no);
// The list number of a menu entry's name ("MnList9" -> 9, "MnList19" -> 19); 0 for any other name.
int MasterListNoFromName(std::string_view menuName);
// "'" + the list's word + " ﾏｽﾀﾘｽﾄ'", both quotes included.
std::string MasterListJobTitle(const MasterListEntry& list);

// The range of the dialog's two edits: an empty edit is 0. Nothing when the last code lies below
// the first (an empty last code with a first code above 0 among them).
struct CodeRange {
    int first = 0;
    int last = 0;
};
std::optional<CodeRange> ReadCodeRange(std::string_view firstText, std::string_view lastText);

// The list form of list `no`, its B4 form when `b4` and the list has one. Throws
// std::invalid_argument for a number that is no list.
std::unique_ptr<MasterListBase> MakeMasterListForm(int no, bool b4, core::TFrmDbm& dbm,
                                                   print::PrinterPage* printer = nullptr);
// SetRange of that form (with the list number for the code-and-name lists).
void SetMasterListRange(MasterListBase& form, int no, int first, int& last, int columns);

}  // namespace printing
