/*
 * Checks how record fields are filled and read: fixed-width text copies, field name copies up to a
 * limit, the test for newer field names, and the conversion of field values to numbers. The copy
 * tests compare slots through string views of explicit length, so the zero bytes after the text
 * count too. Each test builds its own values and shares no state with the others.
 */
#include "docfiles/recordfields.h"

#include <gtest/gtest.h>

#include <array>

#include "docfiles/fieldvalue.h"

namespace {

using docfiles::CopyFieldName;
using docfiles::CopyTextField;
using docfiles::IsNewerGridField;

TEST(CopyTextField, CutsAtTheSlotWidthAndWritesNoTerminator) {
    struct Case {
        std::string_view text;
        std::size_t width;
        std::string_view slot;  // the 8 bytes after the copy into a slot filled with 0
    };
    const Case cases[] = {
        {"abcdefghij", 6, std::string_view("abcdef\0\0", 8)},  // longer: cut in bytes
        {"abcdef", 6, std::string_view("abcdef\0\0", 8)},      // exactly full: no terminator
        {"abc", 6, std::string_view("abc\0\0\0\0\0", 8)},      // shorter: rest stays zero
        {"\x95\x5C\x8E\xA6", 3, std::string_view("\x95\x5C\x8E\0\0\0\0\0", 8)},  // bytes, not characters
        {"", 6, std::string_view("\0\0\0\0\0\0\0\0", 8)},
    };
    for (const auto& c : cases) {
        std::array<char, 8> slot{};
        CopyTextField(slot.data(), c.text, c.width);
        EXPECT_EQ(std::string_view(slot.data(), slot.size()), c.slot) << c.text;
    }
    // A full slot is not terminated: the byte after it keeps what the record held.
    std::array<char, 8> slot{};
    // The loop above starts from zeroed slots, where a written terminator would look the same as
    // an untouched byte; the 'Z' just past width 6 tells them apart.
    slot[6] = 'Z';
    CopyTextField(slot.data(), "abcdef", 6);
    EXPECT_EQ(slot[6], 'Z');
}

TEST(CopyFieldName, CopiesUpToTheLimit) {
    std::array<char, 10> slot{};
    CopyFieldName(slot.data(), "fTeiTanXYZ", 8);
    EXPECT_EQ(std::string_view(slot.data(), 10), std::string_view("fTeiTanX\0\0", 10));
    // Clears the first copy: it left the 'i' of fTeiTanX at index 3, which would fail the check
    // below unless the copy itself wrote a zero there.
    slot = {};
    CopyFieldName(slot.data(), "jpg", 3);
    EXPECT_EQ(std::string_view(slot.data(), 4), std::string_view("jpg\0", 4));
}

TEST(IsNewerGridField, ListedNamesAndFragmentsOnlyWithExactCase) {
    // xfKaMeiy passes because fKaMei also counts inside a longer name, while fBikou and fKake fail
    // without their digits.
    const std::pair<std::string_view, bool> cases[] = {
        {"fBikou2", true},  {"fKake1", true},   {"fExpCD1", true},  {"fExpCD2", true}, {"fMasTan", true},
        {"fMasGen", true},  {"fFSiki1", true},  {"fFSiki2", true},  {"fTeiTan", true}, {"fTeiKin", true},
        {"fFTanCD", true},  {"fMKake3", true},  {"fMKake1", true},  {"fKaMei0", true}, {"xfKaMeiy", true},
        {"fmkake3", false}, {"FTEITAN", false}, {"fbikou2", false}, {"fKake", false},  {"fBikou", false},
        {"fKin", false},    {"fMTan", false},   {"", false},
    };
    for (const auto& [name, newer] : cases) {
        EXPECT_EQ(IsNewerGridField(name), newer) << name;
    }
}

TEST(FieldValue, NumbersInTextsAndConversionErrors) {
    using docfiles::FieldValue;
    EXPECT_EQ(docfiles::toInteger(FieldValue(std::string("07")), "f"), 7);
    EXPECT_EQ(docfiles::toInteger(FieldValue(std::string(" -12 ")), "f"), -12);
    EXPECT_EQ(docfiles::toInteger(FieldValue(std::string("")), "f"), 0);
    EXPECT_EQ(docfiles::toInteger(FieldValue(), "f"), 0);
    EXPECT_EQ(docfiles::toInteger(FieldValue(2.6), "f"), 3);
    EXPECT_DOUBLE_EQ(docfiles::toReal(FieldValue(std::string("1.50")), "f"), 1.5);
    EXPECT_DOUBLE_EQ(docfiles::toReal(FieldValue(std::string("+3E2")), "f"), 300);
    EXPECT_DOUBLE_EQ(docfiles::toReal(FieldValue(), "f"), 0);
    // The whole text has to be a number: 12x is refused, not read as 12, and a thousands comma is
    // not skipped.
    for (const char* bad : {"abc", "1.5.2", "12x", "--1", "+-1", "1,000"}) {
        EXPECT_THROW(docfiles::toReal(FieldValue(std::string(bad)), "fMSu"), docfiles::ConversionError)
            << bad;
        EXPECT_THROW(docfiles::toInteger(FieldValue(std::string(bad)), "fTeiCD"), docfiles::ConversionError)
            << bad;
    }
    // A fraction in text is refused, though the number 2.6 above is rounded to 3.
    EXPECT_THROW(docfiles::toInteger(FieldValue(std::string("1.5")), "fTeiCD"), docfiles::ConversionError);
    // Eleven digits would fit 64 bits but exceed the 32-bit maximum of 2147483647: too large a
    // value is an error, not wrapped.
    EXPECT_THROW(docfiles::toInteger(FieldValue(std::string("99999999999")), "fHinCD"),
                 docfiles::ConversionError);
}

}  // namespace
