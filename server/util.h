// Small helpers shared by the handlers: time stamps, texts, MIME types, phone numbers.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

using json = nlohmann::ordered_json;

// UTC time as "YYYY-MM-DDTHH:MM:SS.mmmZ"; texts of this form sort in time order.
std::string iso_now();
std::string iso_from_ms(int64_t ms);
int64_t now_ms();
// Parses the usual ISO-8601 forms (date only, with or without fraction and offset) to ms.
std::optional<int64_t> parse_iso_ms(const std::string &text);

std::string to_lower(std::string s);
std::string trim(const std::string &s);
std::vector<std::string> split(const std::string &s, char sep);
bool starts_with(const std::string &s, const std::string &prefix);
std::string html_escape(const std::string &s);
std::string url_encode(const std::string &s);

bool is_email(const std::string &s);
// Why a name cannot be used (control characters: NUL, line breaks, tabs, DEL, C1; or bytes
// that are not UTF-8), or nothing when it can.
std::optional<std::string> name_problem(const std::string &name);
// Iranian mobile numbers in any common written form to "09XXXXXXXXX".
std::optional<std::string> normalize_mobile(const std::string &s);

std::string extension_of(const std::string &file_name);
std::string mime_for_extension(const std::string &ext);
// The drive's kind of a file ("image", "pdf", ...) from its MIME type and extension.
std::string kind_for(const std::string &mime, const std::string &ext);

// Reads an integer from a JSON number or a text holding one.
std::optional<int64_t> json_int(const json &v);
// 1, true and "true" count as true.
bool json_truthy(const json &v);

} // namespace devserver
