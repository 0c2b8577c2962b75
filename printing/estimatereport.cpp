/*
 * These are stateless decisions for a report's page loop: which page kind to draw, what the
 * page-number caption reads, which heading code applies, and what the footer prints. Each function
 * works only from its arguments and the layout state passed in, so the functions can be called in
 * any order and for any page.
 */
#include "printing/estimatereport.h"

#include <cstdint>

#include "layoutfile/objectattributes.h"

namespace printing {

int PageKindOfPage(bool firstPageOfRun, int sectionPageKind) {
    return firstPageOfRun || sectionPageKind > 2 ? sectionPageKind : 2;
}

int SectionPageKind(int itemNo, bool firstPageOfRun, int itemLayout) {
    if (itemNo == 0) {
        return firstPageOfRun ? 1 : 2;
    }
    return itemLayout != 0 ? itemLayout : 2;
}

std::optional<std::string> PageNumberText(const ReportLayoutState& state, int sectionPageNo) {
    if (sectionPageNo < state.PrintStartPage) {
        return std::nullopt;
    }
    // The start page itself carries FirstPageNumber: with PrintStartPage 2 and FirstPageNumber 5,
    // section page 2 gives 5 and page 3 gives 3 + 5 - 2 = 6.
    const std::string n = std::to_string(sectionPageNo + state.FirstPageNumber - state.PrintStartPage);
    switch (state.PageNumberStyle) {
        case 1:
            return "(" + n + ")";
        case 2:
            return "-" + n + "-";
        default:
            return n;
    }
}

int DefaultPrintHeaderCode(int itemNo, std::optional<int> firstLineHinCD, bool itemsFirst) {
    constexpr int kLinkHeader = 98;
    constexpr int kLineHeader = 99;
    constexpr int kFirstOrdinaryCode = 1000;
    if (firstLineHinCD) {
        return *firstLineHinCD < kFirstOrdinaryCode ? kLinkHeader : kLineHeader;
    }
    return itemNo == 0 && itemsFirst ? kLinkHeader : kLineHeader;
}

std::string FooterCarryText(const ReportLayoutState& state, bool lastPage, bool printHeaderFound,
                            const std::string& headerMoji1, const std::string& headerMoji2) {
    const std::string& own = lastPage ? headerMoji2 : headerMoji1;
    if (printHeaderFound && !own.empty()) {
        return own;
    }
    return lastPage ? state.HeaderTexts[1] : state.HeaderTexts[0];
}

bool RunningTotalsOnPage(const ReportLayoutState& state, bool lastPage) {
    return state.RuiKu != 1 || lastPage;
}

printables::TAlignment DesignedAlignment(int tag) {
    // A tag outside 0..255 becomes 0 before the cast, because narrowing would wrap it: 257 would
    // arrive as 1 and pass for a designed alignment.
    return layouteditor::attributes::AlignmentFrom(tag >= 0 && tag <= 255 ? static_cast<std::uint8_t>(tag)
                                                                          : 0);
}

}  // namespace printing
