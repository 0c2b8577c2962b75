#include "platform/db/collation.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "platform/text/ascii.h"
#include "platform/text/cp932.h"

namespace db::collation {
namespace {

int sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Compares two texts whose common prefix is identical up to `from` (a character boundary).
int compareTail(std::string_view a, std::string_view b, bool fold) {
    std::string x = fold ? text::upperAscii(a) : std::string(a);
    std::string y = fold ? text::upperAscii(b) : std::string(b);
    int c = text::toSjisLossy(x).compare(text::toSjisLossy(y));
    if (c == 0)
        c = x.compare(y);
    return sign(c);
}

int compareImpl(std::string_view a, std::string_view b, bool fold) {
    // Index searches compare mostly equal keys.
    if (a == b)
        return 0;
    std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    if (!fold)
        i = static_cast<std::size_t>(
            std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first -
            a.begin());
    for (; i < n; ++i) {
        auto x = static_cast<unsigned char>(fold ? text::upperAscii(a[i]) : a[i]);
        auto y = static_cast<unsigned char>(fold ? text::upperAscii(b[i]) : b[i]);
        if (x != y) {
            // Two ASCII bytes after an identical prefix decide alone: CP932 keeps ASCII as it is.
            if (x < 0x80 && y < 0x80)
                return x < y ? -1 : 1;
            break;
        }
    }
    if (i == n && a.size() == b.size())
        return 0;
    if (i == n && (i == a.size() || i == b.size())) {
        // One text is a prefix of the other; a non-empty rest has a non-empty CP932 form.
        return a.size() < b.size() ? -1 : 1;
    }
    // Back up to the start of the character holding the first difference.
    while (i > 0 && (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80)
        --i;
    return compareTail(a.substr(i), b.substr(i), fold);
}

int collate(void* fold, int la, const void* a, int lb, const void* b) {
    return compareImpl(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                       std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)),
                       fold != nullptr);
}

int kFold = 1;

}  // namespace

int compare(std::string_view a, std::string_view b) {
    return compareImpl(a, b, false);
}
int compareCi(std::string_view a, std::string_view b) {
    return compareImpl(a, b, true);
}

void registerOn(sqlite3* db) {
    sqlite3_create_collation_v2(db, kSjis, SQLITE_UTF8, nullptr, collate, nullptr);
    sqlite3_create_collation_v2(db, kSjisCi, SQLITE_UTF8, &kFold, collate, nullptr);
}

}  // namespace db::collation
