#pragma once

#include <cstddef>
#include <span>

// The numbers of the DOS program's record files: integers and reals stored most significant byte
// first (the estimate header records), and reals in the Microsoft Binary Format of the DOS
// compilers. The master converter reads the DOS master files with the same routines.
//
// Microsoft Binary Format: an exponent byte with bias 129 relative to a fraction 1.f, the sign in
// the top bit of the byte below it and the rest of the fraction in the bytes below that; the
// exponent is the last byte in storage order. An exponent byte of 0 is the value 0.
namespace docfiles {

// The 4 bytes of a Microsoft Binary Format single as an IEEE 754 single, bit for bit: with w the
// bytes read as a little-endian word and e its top byte, +0.0 when e is below 2, else sign bit 23
// of w, exponent field e - 2 and fraction the low 23 bits of w (so e = 2 gives a subnormal).
float MbfSingleToIeee(std::span<const char, 4> mbf);

// The 8 bytes of a Microsoft Binary Format double as an IEEE 754 double, bit for bit: +0.0 when
// the exponent byte is 0, else the same sign, the exponent byte - 129 + 1023 as exponent field and
// the 55 fraction bits shifted right by 3. The three lowest fraction bits are dropped, not
// rounded, so every value is finite and at most about 1.7e38 in magnitude.
double MbfDoubleToIeee(std::span<const char, 8> mbf);

// Reverses the bytes of a field in place; then a 4-byte field holds the IEEE single of the
// Microsoft Binary Format single it held, an 8-byte field the IEEE double (both little-endian),
// and a 2-byte field the integer little-endian. Returns 0 for the sizes 2, 4 and 8, 1 for any
// other size (whose bytes are reversed all the same).
int ConvertDosField(std::span<char> field);

}  // namespace docfiles
