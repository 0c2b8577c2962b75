#pragma once

#include <string_view>

struct sqlite3;

// Text order of the tables: CP932 byte order (as the original tables sorted Japanese text), and a
// case-insensitive form that folds ASCII letters to upper case. Registered on every connection.
namespace db::collation {

inline constexpr const char* kSjis = "zolt_sjis";
inline constexpr const char* kSjisCi = "zolt_sjis_ci";

// Total orders: texts with the same CP932 form (possible only for characters without one) are
// ordered by their UTF-8 bytes, so distinct texts never compare equal in a unique index.
int compare(std::string_view a, std::string_view b);
int compareCi(std::string_view a, std::string_view b);

void registerOn(sqlite3* db);

}  // namespace db::collation
