/*
 * Converts and checks the small values that requests and rows are made of: times, texts, names,
 * phone numbers, file types and loosely typed JSON. The functions share no changing state;
 * patterns and tables are constants built on first use. Parsers answer unusable input with an
 * empty optional, while name_problem works the other way round and is empty when the name is fine.
 * A file's kind is found in steps: its extension gives the MIME type, which in turn gives the
 * kind.
 */
#include "util.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <regex>

namespace devserver {

// Wall-clock time, which can jump when the system clock is set, so it suits stamps better than
// measuring durations.
int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// For times from the epoch on: 1500 gives "1970-01-01T00:00:01.500Z". The zero-padded fixed widths
// are what makes text order equal time order, so they must stay.
std::string iso_from_ms(int64_t ms) {
  const time_t secs = static_cast<time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

std::string iso_now() { return iso_from_ms(now_ms()); }

namespace {

// Reads exactly n digits at pos; false leaves pos where it was.
bool take_digits(const std::string &t, size_t &pos, size_t n, int &out) {
  // The callers ask for at most 4 digits, so v cannot overflow an int.
  if (pos + n > t.size()) return false;
  int v = 0;
  for (size_t k = 0; k < n; ++k) {
    const char ch = t[pos + k];
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  out = v;
  pos += n;
  return true;
}

} // namespace

// A plain left-to-right scan: a text of any length costs one pass and no recursion.
std::optional<int64_t> parse_iso_ms(const std::string &text) {
  if (text.size() > 64) return std::nullopt;
  size_t pos = 0;
  int year = 0, mon = 0, day = 0, hour = 0, min = 0, sec = 0, ms = 0;
  // The order inside each condition matters: the length is tested before text[pos++] reads a
  // character and steps over it.
  if (!take_digits(text, pos, 4, year) || pos >= text.size() || text[pos++] != '-' ||
      !take_digits(text, pos, 2, mon) || pos >= text.size() || text[pos++] != '-' || !take_digits(text, pos, 2, day))
    return std::nullopt;
  // A 'T' or space opens a time only if a digit follows. Otherwise "2024-05-01 +03:30" would fail
  // here, when its space should simply be skipped before the offset.
  if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ') && pos + 1 < text.size() &&
      std::isdigit(static_cast<unsigned char>(text[pos + 1]))) {
    ++pos;
    if (!take_digits(text, pos, 2, hour) || pos >= text.size() || text[pos++] != ':' || !take_digits(text, pos, 2, min))
      return std::nullopt;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!take_digits(text, pos, 2, sec)) return std::nullopt;
      if (pos < text.size() && text[pos] == '.') {
        ++pos;
        size_t digits = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
          // Digits after the third are read but dropped: ".123456" gives 123 ms. Shorter fractions
          // are scaled up by the loop below, so ".5" becomes 500 and not 5.
          if (digits < 3) ms = ms * 10 + (text[pos] - '0');
          ++digits;
          ++pos;
        }
        if (digits == 0 || digits > 9) return std::nullopt;
        for (size_t k = digits; k < 3; ++k) ms *= 10;
      }
    }
  }
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  // A text without 'Z' or an offset is taken as UTC.
  int offset_minutes = 0;
  if (pos < text.size() && text[pos] == 'Z') {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    // Both "+03:30" and "+0330" give 210 minutes; the colon is optional.
    const int sign = text[pos++] == '-' ? -1 : 1;
    int oh = 0, om = 0;
    if (!take_digits(text, pos, 2, oh)) return std::nullopt;
    if (pos < text.size() && text[pos] == ':') ++pos;
    if (!take_digits(text, pos, 2, om)) return std::nullopt;
    offset_minutes = sign * (oh * 60 + om);
  }
  if (pos != text.size()) return std::nullopt;
  // Second 60 is allowed for leap seconds, and timegm carries it into the next minute. "24:00" is
  // refused.
  if (mon < 1 || mon > 12 || day < 1 || day > 31 || hour > 23 || min > 59 || sec > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = mon - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  // timegm reads the fields as UTC whatever the server's time zone, where mktime would apply the
  // local one. The offset is subtracted to get back to UTC: "2024-01-01T03:30:00+03:30" is
  // midnight UTC, 1704067200000.
  return static_cast<int64_t>(timegm(&tm)) * 1000 + ms - static_cast<int64_t>(offset_minutes) * 60000;
}

std::string to_lower(std::string s) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // bytes of UTF-8 text can be as plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trim(const std::string &s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks ends here; substr would throw if given npos as its start.
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Keeps empty pieces, so the result has one piece more than there are separators: "a,,b" gives
// "a", "" and "b", and an empty text gives one empty piece.
std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const auto pos = s.find(sep, start);
    out.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return out;
}

// With position 0, rfind tests just the start and does not search the rest of the text.
bool starts_with(const std::string &s, const std::string &prefix) { return s.rfind(prefix, 0) == 0; }

// Escapes both kinds of quotes, so the result also fits inside a quoted attribute. Calling it
// twice on one text would escape the ampersands again.
std::string html_escape(const std::string &s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
    }
  }
  return out;
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". Since '/' and '?' are encoded as well, it
// is meant for single components and not for a whole URL.
std::string url_encode(const std::string &s) {
  static const char *hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool is_email(const std::string &s) {
  static const std::regex re(R"(^[A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(\.[A-Za-z0-9\-]+)+$)");
  // The length is tested first, so the regular expression never runs on a long text. The domain
  // needs a dot: "a@localhost" is refused.
  return s.size() <= 254 && std::regex_match(s, re);
}

std::optional<std::string> name_problem(const std::string &name) {
  static const std::string control = "نام نمی تواند نویسه های کنترلی (مانند سطر جدید) داشته باشد.";
  static const std::string encoding = "نام باید متن UTF-8 معتبر باشد.";
  for (size_t k = 0; k < name.size();) {
    const auto c = static_cast<unsigned char>(name[k]);
    if (c < 0x20 || c == 0x7F) return control;
    if (c < 0x80) {
      ++k;
      continue;
    }
    // The lead byte tells the length of the sequence. Stray continuation bytes, C0, C1 and
    // anything above F4 get 0 and are refused; the second test keeps the loop below inside the
    // text.
    const size_t len = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (len == 0 || k + len > name.size()) return encoding;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. D9 85 gives 0x19, then 0x19 << 6 | 0x05 = U+0645.
    uint32_t cp = c & (0x7F >> len);
    for (size_t j = 1; j < len; ++j) {
      const auto d = static_cast<unsigned char>(name[k + j]);
      if ((d & 0xC0) != 0x80) return encoding;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses characters written longer than needed: E0 80 AF decodes to 0x2F, which is below
    // 0x800. Surrogates and values past U+10FFFF are not valid UTF-8 either.
    const uint32_t min_cp = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < min_cp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return encoding;
    // These controls take two bytes in UTF-8, so the test on single bytes above does not see them.
    if (cp >= 0x80 && cp <= 0x9F) return control;
    k += len;
  }
  return std::nullopt;
}

// Folds the digits to ASCII, drops blanks, hyphens and parentheses, then matches what remains.
// "+98 912 345 6789", "00989123456789" and "9123456789" all become "09123456789".
std::optional<std::string> normalize_mobile(const std::string &input) {
  // Persian (U+06F0..) and Arabic-Indic (U+0660..) digits are two-byte UTF-8 sequences.
  std::string s;
  for (size_t k = 0; k < input.size(); ++k) {
    const auto c = static_cast<unsigned char>(input[k]);
    if (k + 1 < input.size()) {
      const auto d = static_cast<unsigned char>(input[k + 1]);
      if (c == 0xDB && d >= 0xB0 && d <= 0xB9) {
        s += static_cast<char>('0' + (d - 0xB0));
        ++k;
        continue;
      }
      if (c == 0xD9 && d >= 0xA0 && d <= 0xA9) {
        s += static_cast<char>('0' + (d - 0xA0));
        ++k;
        continue;
      }
    }
    if (std::isspace(c) || c == '-' || c == '(' || c == ')') continue;
    s += static_cast<char>(c);
  }
  static const std::regex re(R"(^(?:\+98|0098|98|0)?(9\d{9})$)");
  // Keeps long input away from the regular expression; the longest form that matches has 14
  // characters.
  if (s.size() > 32) return std::nullopt;
  std::smatch m;
  if (!std::regex_match(s, m, re)) return std::nullopt;
  std::string out(1, '0');
  out.append(m[1].first, m[1].second);
  return out;
}

// A leading dot does not start an extension and a trailing one has nothing after it, so ".profile"
// and "name." give "". Only the last part counts: "a.tar.gz" gives "gz".
std::string extension_of(const std::string &file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == file_name.size()) return "";
  return to_lower(file_name.substr(dot + 1));
}

std::string mime_for_extension(const std::string &ext) {
  static const std::map<std::string, std::string> table = {
      {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"webp", "image/webp"}, {"bmp", "image/bmp"}, {"svg", "image/svg+xml"}, {"ico", "image/x-icon"},
      {"pdf", "application/pdf"}, {"txt", "text/plain"}, {"md", "text/markdown"}, {"csv", "text/csv"},
      {"json", "application/json"}, {"xml", "application/xml"}, {"html", "text/html"}, {"htm", "text/html"},
      {"rtf", "text/rtf"}, {"log", "text/plain"},
      {"doc", "application/msword"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"odt", "application/vnd.oasis.opendocument.text"},
      {"xls", "application/vnd.ms-excel"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
      {"ppt", "application/vnd.ms-powerpoint"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"odp", "application/vnd.oasis.opendocument.presentation"},
      {"mp3", "audio/mpeg"}, {"wav", "audio/wav"}, {"ogg", "audio/ogg"}, {"flac", "audio/flac"},
      {"m4a", "audio/mp4"}, {"aac", "audio/aac"},
      {"mp4", "video/mp4"}, {"webm", "video/webm"}, {"mkv", "video/x-matroska"}, {"avi", "video/x-msvideo"},
      {"mov", "video/quicktime"},
      {"zip", "application/zip"}, {"rar", "application/vnd.rar"}, {"7z", "application/x-7z-compressed"},
      {"tar", "application/x-tar"}, {"gz", "application/gzip"}, {"exe", "application/vnd.microsoft.portable-executable"},
      {"msi", "application/x-msi"},
  };
  // An unknown or empty extension falls back to the generic binary type.
  const auto it = table.find(to_lower(ext));
  return it == table.end() ? "application/octet-stream" : it->second;
}

// The first match wins, so order matters: "text/csv" has to be tested as a spreadsheet before the
// general "text/" rule, which would call it text.
std::string kind_for(const std::string &mime, const std::string &ext) {
  const auto has = [&](const char *part) { return mime.find(part) != std::string::npos; };
  if (starts_with(mime, "image/")) return "image";
  if (mime == "application/pdf") return "pdf";
  if (starts_with(mime, "audio/")) return "audio";
  if (starts_with(mime, "video/")) return "video";
  if (has("wordprocessing") || mime == "application/msword" || has("opendocument.text")) return "word";
  if (has("spreadsheet") || has("ms-excel") || mime == "text/csv") return "spreadsheet";
  if (has("presentation") || has("powerpoint")) return "powerPoint";
  if (mime == "application/zip" || has("rar") || has("7z") || has("x-tar") || has("gzip")) return "archive";
  if (starts_with(mime, "text/") || mime == "application/json" || mime == "application/xml") return "text";
  (void)ext;
  return "file";
}

std::optional<int64_t> json_int(const json &v) {
  // Has to come first: is_number_integer is true for unsigned values too, and reading one above
  // the int64_t range that way would wrap to a negative number.
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. Of the rest, 3.0 gives 3 and 3.5 gives nothing.
    if (!(d > -9.2e18 && d < 9.2e18)) return std::nullopt; // the cast below is defined only in range
    if (d == static_cast<double>(static_cast<int64_t>(d))) return static_cast<int64_t>(d);
    return std::nullopt;
  }
  if (v.is_string()) {
    const auto &s = v.get_ref<const std::string &>();
    // Up to 18 characters always fit int64_t, so std::stoll cannot throw. A lone "-", a leading
    // '+' and blanks are refused.
    if (s.empty() || s.size() > 18) return std::nullopt;
    size_t k = s[0] == '-' ? 1 : 0;
    if (k == s.size()) return std::nullopt;
    for (; k < s.size(); ++k)
      if (!std::isdigit(static_cast<unsigned char>(s[k]))) return std::nullopt;
    return std::stoll(s);
  }
  return std::nullopt;
}

// Anything else is false, including 2, 1.0, "TRUE" and null.
bool json_truthy(const json &v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) return v.get<int64_t>() == 1;
  if (v.is_string()) return v.get_ref<const std::string &>() == "true" || v.get_ref<const std::string &>() == "1";
  return false;
}

} // namespace devserver
