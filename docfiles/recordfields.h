#pragma once

#include <cstddef>
#include <string_view>

// Helpers shared by every writer of fixed-size estimate records.
namespace docfiles {

// Copies the first min(bytes of sjis, width) bytes of CP932 text into a record slot that the caller
// has zero-filled; writes no terminator, so a text that fills the slot has none.
void CopyTextField(char* destination, std::string_view sjis, std::size_t width);

// Writes a field name or chunk tag (UTF-8) into a slot of `limit` bytes (grid field names 8, tags
// 3) as CP932, cut at a character boundary and zero-padded to the limit.
void CopyFieldName(char* destination, std::string_view name, std::size_t limit);

// True for the grid columns that the formats before version 6 and the sibling formats leave out:
// "fBikou2", "fKake1", "fExpCD1", "fExpCD2", "fMasTan", "fMasGen", "fFSiki1", "fFSiki2",
// "fTeiTan", "fTeiKin", "fFTanCD", and any name containing "fKaMei" or "fMKake". Case-sensitive.
bool IsNewerGridField(std::string_view name);

}  // namespace docfiles
