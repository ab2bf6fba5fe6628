// The order of entry names a Persian user expects, as the SQLite collation "abrinak_name".
#pragma once

#include <sqlite3.h>

#include <string_view>

namespace devserver {

// < 0, 0 or > 0 as `a` comes before, with or after `b`:
// - letters by the Persian alphabet (Arabic forms of a letter count as the Persian one),
//   then Latin letters without regard to case, then any other letter by code point;
// - harakat, tatweel, joiners and direction marks count for nothing;
// - spaces and punctuation before digits, digits before letters, and a run of digits (ASCII,
//   Persian or Arabic-Indic) by its value: "file2" before "file10";
// - names equal by all of that by their bytes, so only the same name compares equal and the
//   order is total (pages of a listing neither repeat nor skip an entry).
// Malformed UTF-8 is ordered by its bytes, never refused.
int compare_names(std::string_view a, std::string_view b);

inline constexpr const char *kNameCollation = "abrinak_name";

// Registers the collation on a connection; every connection that reads or writes the entries'
// name indexes needs it.
bool register_name_order(sqlite3 *db);

} // namespace devserver
