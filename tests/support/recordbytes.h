/*
 * Lays out a Mi6Record one field at a time through setters that return the object, so calls can be
 * chained, and reads single fields back by byte offset. Numbers go through memcpy in host byte
 * order, so offsets need no alignment. Offsets and lengths are not checked here; the caller keeps
 * every field inside the record.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "docfiles/mi6record.h"
#include "platform/text/cp932.h"

// Byte-level helpers for laying out and inspecting estimate-file records in tests, written from the
// format's offset tables and independent of the codec.
namespace {

using docfiles::Mi6Record;

static_assert(std::endian::native == std::endian::little, "the byte helpers below assume little-endian");

struct Bytes {
    Mi6Record r{};
    explicit Bytes(int type) { r[0] = static_cast<char>(type); }
    Bytes& i8(std::size_t off, int v) {
        r[off] = static_cast<char>(v);
        return *this;
    }
    // Keeps the low 16 bits: -1 and 65535 both store FF FF, which i16At reads back as -1.
    Bytes& i16(std::size_t off, int v) {
        auto u = static_cast<std::uint16_t>(v);
        std::memcpy(&r[off], &u, 2);
        return *this;
    }
    Bytes& i32(std::size_t off, std::int32_t v) {
        std::memcpy(&r[off], &v, 4);
        return *this;
    }
    Bytes& f64(std::size_t off, double v) {
        std::memcpy(&r[off], &v, 8);
        return *this;
    }
    // Writes no terminator or padding, so the bytes after the text keep what they held. The text
    // must already be encoded, as sjis() returns it.
    Bytes& str(std::size_t off, std::string_view sjis) {
        std::memcpy(&r[off], sjis.data(), sjis.size());
        return *this;
    }
};

inline std::string sjis(std::string_view utf8) {
    return text::toSjis(utf8);
}

inline std::int64_t i16At(const Mi6Record& r, std::size_t off) {
    std::int16_t v;
    std::memcpy(&v, &r[off], 2);
    return v;
}
inline std::int32_t i32At(const Mi6Record& r, std::size_t off) {
    std::int32_t v;
    std::memcpy(&v, &r[off], 4);
    return v;
}
inline double f64At(const Mi6Record& r, std::size_t off) {
    double v;
    std::memcpy(&v, &r[off], 8);
    return v;
}
inline std::string_view bytesAt(const Mi6Record& r, std::size_t off, std::size_t n) {
    return {&r[off], n};
}
inline bool zeroFrom(const Mi6Record& r, std::size_t off, std::size_t n) {
    for (std::size_t i = off; i < off + n; ++i) {
        if (r[i] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace
