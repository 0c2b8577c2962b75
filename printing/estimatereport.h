#pragma once

#include <optional>
#include <string>

#include "printables/textprintable.h"
#include "printing/reportstate.h"

// Rules of the estimate report's page loop that need no table or printable: page kinds, page
// numbers, the default column headings and the carry-forward texts of the footer.
namespace printing {

// The page kind a page of a section is drawn with: the section's own kind on the first page of
// the run or when it is a chosen design (above 2), else the later-page kind 2.
int PageKindOfPage(bool firstPageOfRun, int sectionPageKind);

// The section's page kind: item 0 takes 1 on the run's first page and 2 after it; another item
// its chosen design (`fLayout`) when set, else 2.
int SectionPageKind(int itemNo, bool firstPageOfRun, int itemLayout);

// The page-number caption (item 002) of a section page; nullopt before the layout's start page,
// where the labels are left as they are.
std::optional<std::string> PageNumberText(const ReportLayoutState& state, int sectionPageNo);

// The print-header code used when the item names none: 98 when the item's first line is a link
// line (`fHinCD` below 1000), 99 for an ordinary line; without lines 98 for item 0 when the
// settings prefer items ("fYusen" 1), else 99.
int DefaultPrintHeaderCode(int itemNo, std::optional<int> firstLineHinCD, bool itemsFirst);

// The text of footer item 032: on the item's last page the last-page text (or the print header's
// `fMoji2`), otherwise the carry-forward text (or its `fMoji1`); the print header's text wins when
// one was found and its text is not empty.
std::string FooterCarryText(const ReportLayoutState& state, bool lastPage, bool printHeaderFound,
                            const std::string& headerMoji1, const std::string& headerMoji2);

// Whether footer items 033 and 328 (running totals) print on this page: always, unless the layout
// prints them only on the item's last page (`RuiKu` 1).
bool RunningTotalsOnPage(const ReportLayoutState& state, bool lastPage);

// The designed alignment of an item-name label, which the layout reader keeps in the component's
// tag: 1 right, 2 centred, anything else left.
printables::TAlignment DesignedAlignment(int tag);

}  // namespace printing
