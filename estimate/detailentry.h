#pragma once

#include <memory>
#include <string_view>

namespace estimate {

class TFrmMis;

// Typing detail lines in the estimate window: the line's field rules, the code column's entry and
// item lookup, posting, and the grid's modes and keys, each bound to the window through its own
// host. Exists only with a data module (its masters and item master); without one the window
// shows lines but takes none.
class DetailEntry {
public:
    // Attaches every block to the window's line table and grid.
    static std::unique_ptr<DetailEntry> Create(TFrmMis& window);
    virtual ~DetailEntry() = default;

    // The grid's column-enter handling (guides, guidance, skipped columns).
    virtual void DBGrd1ColEnter() = 0;
    // The status bar's guidance of the grid's row mode or of the column the cursor is in, and
    // nothing else of entering it (the keys came back from another window).
    virtual void showGridGuidance() = 0;
    // The line data source changed state or record.
    virtual void DsrMeiStateChange() = 0;
    virtual void DsrMeiDataChange() = 0;
    // 表形式で入力 (MnDEdit, the main window's SpDEdit).
    virtual void MnDEditClick() = 0;
    // 歩掛切換.
    virtual void MnKakeClick() = 0;
    // 明細ﾌﾟﾛﾊﾟﾃｨ on the current line.
    virtual void MnMEditClick() = 0;
    // A code given from outside the cell (the material guide's pick): the line takes it through
    // the code's lookup, in edit state.
    virtual void AssignCode(std::string_view code) = 0;
};

}  // namespace estimate
