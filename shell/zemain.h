#pragma once

#include <cstdint>

// Program-wide state of the main window's unit, read and written directly by the estimate window,
// the dialogs and the file routines. The calculation settings live with the rounding routines.
namespace shell {

// Decimals to which a typed tax-inclusive unit price is rounded half up; always 1.
inline std::uint8_t TaxPriceDecimals = 1;
// Initial file name of Save As: 0 the estimate number, 1 the construction name, 2 nothing.
inline std::uint8_t SaveAsNameSource = 0;
// 1: detail lines are entered in table form.
inline std::uint8_t TableInputMode = 0;
// Labour-factor kind used for every line, 1-5; 0 = the user chooses for each line.
inline std::uint8_t LabourFactorKind = 0;
// Estimates created with 新規作成 since start.
inline std::int32_t NewDocCount = 0;
// A cut or copy of lines is held in the line clipboard tables.
inline bool PasteAvailable = false;
// A valid undo snapshot exists for the current estimate.
inline bool UndoAvailable = false;

}  // namespace shell
