#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/cp932.h"

static_assert(std::endian::native == std::endian::little, "the byte helpers below assume little-endian");

// One report-layout record laid out byte by byte in a test, from the format's offset tables and
// independent of the codec. Texts are given as UTF-8 and stored as CP932.
class LayoutRecordBytes {
public:
    LayoutRecordBytes(std::size_t size, int kind) : r_(size, '\0') { r_[0] = static_cast<char>(kind); }
    LayoutRecordBytes& u8(std::size_t off, int v) {
        r_.at(off) = static_cast<char>(v);
        return *this;
    }
    LayoutRecordBytes& i16(std::size_t off, int v) {
        const auto u = static_cast<std::uint16_t>(v);
        put(off, &u, 2);
        return *this;
    }
    LayoutRecordBytes& i32(std::size_t off, std::int32_t v) {
        put(off, &v, 4);
        return *this;
    }
    LayoutRecordBytes& f32(std::size_t off, float v) {
        put(off, &v, 4);
        return *this;
    }
    LayoutRecordBytes& str(std::size_t off, std::string_view utf8) {
        const std::string sjis = text::toSjis(utf8);
        put(off, sjis.data(), sjis.size());
        return *this;
    }
    const std::string& bytes() const { return r_; }
    operator const std::string&() const { return r_; }

private:
    void put(std::size_t off, const void* v, std::size_t n) {
        (void)r_.at(off + n - 1);
        std::memcpy(&r_[off], v, n);
    }
    std::string r_;
};
