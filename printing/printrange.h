#pragma once

namespace printing {

// The page range and copies of the main window's print settings (`PrtDlg1`): 0 pages mean from
// the first, to the last.
struct PrintRangeSettings {
    int FromPage = 0;
    int ToPage = 0;
    int Copies = 1;
};

}  // namespace printing
