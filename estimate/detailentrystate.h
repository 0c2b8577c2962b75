// The state of typing detail lines that the estimate window and its line blocks share.
#pragma once

#include <cstdint>

namespace estimate {

// Owned by the estimate window; the code entry, the detail grid and the line posting read and
// write it through their hosts, so each field has one home however many blocks use it.
struct DetailEntryState {
    int FErrCol = 999;           // the grid column to return to after a refused entry; 999: none
    std::uint8_t FCodeMode = 0;  // 0 item number, 1 item code, 2 item code after a class
    std::uint8_t FGuideCol = 0;  // 0: no column waits for the material guide
    std::int16_t FInsRow = 0;    // the number a new line gets
    bool FGridEditing = false;   // the grid is in cell-editing mode
    bool FShiftDown = false;     // Shift was held with the last key
    int FEditRow = 0;            // the grid row of the line being edited
    std::uint16_t FLastKey = 0;  // virtual-key code: 9 Tab, 13 Enter, 40 Down
    bool FTreeStale = false;     // the item tree needs rebuilding after the post
    // Whether the estimate was marked changed before the line being typed was started: a line
    // given up (cancelled) leaves the mark as it was.
    bool modifiedBeforeLine = false;
};

}  // namespace estimate
