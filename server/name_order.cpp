#include "name_order.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace devserver {

namespace {

// What a character counts as at the first level. Groups in order: spaces and punctuation,
// numbers, Persian letters, Latin letters, everything else.
enum Group : uint32_t { kPunct = 0, kNumber = 1, kPersian = 2, kLatin = 3, kOther = 4 };
constexpr uint32_t weight(Group g, uint32_t w) { return (uint32_t{g} << 24) | w; }
constexpr uint32_t kIgnored = 0xFFFFFFFF;
constexpr uint32_t kDigit = 0xFFFFFFFE; // a digit: its value comes from digit_value()

// Decodes one character at p (p < end) and moves past it. A byte that starts no well-formed
// sequence counts as one character of its own, above every code point.
char32_t decode(const unsigned char *&p, const unsigned char *end) {
  const unsigned char c = *p;
  int len = 0;
  char32_t cp = 0, min = 0;
  if (c < 0x80) {
    ++p;
    return c;
  }
  if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
  else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
  else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
  if (len && end - p >= len) {
    bool ok = true;
    for (int k = 1; k < len && ok; ++k) {
      ok = (p[k] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (ok && cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
      p += len;
      return cp;
    }
  }
  ++p;
  return 0x110000 + c;
}

int digit_value(char32_t cp) {
  if (cp >= '0' && cp <= '9') return static_cast<int>(cp - '0');
  if (cp >= 0x06F0 && cp <= 0x06F9) return static_cast<int>(cp - 0x06F0); // Persian digits
  if (cp >= 0x0660 && cp <= 0x0669) return static_cast<int>(cp - 0x0660); // Arabic-Indic digits
  return -1;
}

// The Persian alphabet: ء ا آ ب پ ت ث ج چ ح خ د ذ ر ز ژ س ش ص ض ط ظ ع غ ف ق ک گ ل م ن و ه ی,
// each Arabic form where the Persian letter stands.
uint32_t persian_letter(char32_t cp) {
  switch (cp) {
  case 0x0621: return 1; // ء
  case 0x0627: case 0x0623: case 0x0625: case 0x0671: return 2; // ا أ إ ٱ
  case 0x0622: return 3; // آ
  case 0x0628: return 4; // ب
  case 0x067E: return 5; // پ
  case 0x062A: return 6; // ت
  case 0x062B: return 7; // ث
  case 0x062C: return 8; // ج
  case 0x0686: return 9; // چ
  case 0x062D: return 10; // ح
  case 0x062E: return 11; // خ
  case 0x062F: return 12; // د
  case 0x0630: return 13; // ذ
  case 0x0631: return 14; // ر
  case 0x0632: return 15; // ز
  case 0x0698: return 16; // ژ
  case 0x0633: return 17; // س
  case 0x0634: return 18; // ش
  case 0x0635: return 19; // ص
  case 0x0636: return 20; // ض
  case 0x0637: return 21; // ط
  case 0x0638: return 22; // ظ
  case 0x0639: return 23; // ع
  case 0x063A: return 24; // غ
  case 0x0641: return 25; // ف
  case 0x0642: return 26; // ق
  case 0x06A9: case 0x0643: case 0x06AA: return 27; // ک ك ڪ
  case 0x06AF: return 28; // گ
  case 0x0644: return 29; // ل
  case 0x0645: return 30; // م
  case 0x0646: return 31; // ن
  case 0x0648: case 0x0624: return 32; // و ؤ
  case 0x0647: case 0x0629: case 0x06C0: case 0x06C1: case 0x06D5: return 33; // ه ة ۀ ہ ە
  case 0x06CC: case 0x064A: case 0x0649: case 0x0626: return 34; // ی ي ى ئ
  default: return 0;
  }
}

// Latin-1's accented letters by their base letter (0 where there is none).
constexpr char kLatin1Base[64 + 1] = "aaaaaaaceeeeiiiidnooooo\0ouuuuy\0saaaaaaaceeeeiiiidnooooo\0ouuuuy\0y";

uint32_t weigh(char32_t cp) {
  if (cp < 0x80) {
    if (cp >= '0' && cp <= '9') return kDigit;
    if (cp >= 'a' && cp <= 'z') return weight(kLatin, cp);
    if (cp >= 'A' && cp <= 'Z') return weight(kLatin, cp - 'A' + 'a');
    return weight(kPunct, cp);
  }
  if (cp >= 0x0600 && cp <= 0x06FF) {
    if ((cp >= 0x064B && cp <= 0x065F) || cp == 0x0670 || cp == 0x0640) return kIgnored; // harakat, tatweel
    if (digit_value(cp) >= 0) return kDigit;
    if (const auto letter = persian_letter(cp)) return weight(kPersian, letter);
    if (cp == 0x060C || cp == 0x061B || cp == 0x061F || (cp >= 0x066A && cp <= 0x066C) || cp == 0x06D4)
      return weight(kPunct, cp); // ، ؛ ؟ ٪ ٫ ٬ ۔
    return weight(kOther, cp);
  }
  if (cp >= 0x0300 && cp <= 0x036F) return kIgnored; // combining accents
  if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2069) ||
      cp == 0xFEFF || cp == 0x00AD)
    return kIgnored; // joiners (ZWNJ among them), direction marks, soft hyphen
  if (cp >= 0x00C0 && cp <= 0x00FF) {
    const char base = kLatin1Base[cp - 0xC0];
    if (base) return weight(kLatin, static_cast<uint32_t>(base));
    return cp == 0x00D7 || cp == 0x00F7 ? weight(kPunct, cp) : weight(kOther, cp); // × ÷ are symbols
  }
  if ((cp >= 0x00A0 && cp <= 0x00BF) || (cp >= 0x2000 && cp <= 0x206F) || cp == 0x3000) return weight(kPunct, cp);
  return weight(kOther, cp);
}

// One unit of the first level: a character's weight, or a run of digits.
struct Unit {
  uint32_t w = 0; // 0: the end of the name
  const unsigned char *digits = nullptr, *digits_end = nullptr;
};

class Units {
public:
  explicit Units(std::string_view s)
      : p_(reinterpret_cast<const unsigned char *>(s.data())), end_(p_ + s.size()) {}

  Unit next() {
    while (p_ < end_) {
      const auto *start = p_;
      const auto w = weigh(decode(p_, end_));
      if (w == kIgnored) continue;
      if (w != kDigit) return {w + 1}; // + 1: 0 is the end
      // The run goes on while digits follow.
      for (;;) {
        const auto *at = p_;
        if (at == end_ || digit_value(decode(at, end_)) < 0) break;
        p_ = at;
      }
      return {weight(kNumber, 0) + 1, start, p_};
    }
    return {};
  }

private:
  const unsigned char *p_, *end_;
};

// The digits of a run without its leading zeros.
struct Digits {
  Digits(const unsigned char *p, const unsigned char *end) : p_(p), end_(end) {
    while (p_ < end_) {
      const auto *at = p_;
      if (digit_value(decode(at, end_)) != 0) break;
      p_ = at;
    }
    for (const auto *q = p_; q < end_; decode(q, end_)) ++count;
  }
  int next() { return digit_value(decode(p_, end_)); }
  size_t count = 0;

private:
  const unsigned char *p_, *end_;
};

int compare_numbers(const Unit &a, const Unit &b) {
  Digits x(a.digits, a.digits_end), y(b.digits, b.digits_end);
  if (x.count != y.count) return x.count < y.count ? -1 : 1;
  for (size_t k = 0; k < x.count; ++k) {
    const int dx = x.next(), dy = y.next();
    if (dx != dy) return dx < dy ? -1 : 1;
  }
  return 0;
}

int collate(void *, int na, const void *a, int nb, const void *b) {
  return compare_names({static_cast<const char *>(a), static_cast<size_t>(na)},
                       {static_cast<const char *>(b), static_cast<size_t>(nb)});
}

} // namespace

int compare_names(std::string_view a, std::string_view b) {
  // What the two share up to their last ASCII character other than a digit weighs the same in
  // both: start after it (such a character is one of its own, and ends any run of digits).
  const size_t n = std::min(a.size(), b.size());
  size_t start = 0;
  for (size_t k = 0; k < n && a[k] == b[k]; ++k) {
    const auto c = static_cast<unsigned char>(a[k]);
    if (c < 0x80 && (c < '0' || c > '9')) start = k + 1;
  }
  Units ua(a.substr(start)), ub(b.substr(start));
  for (;;) {
    const auto x = ua.next(), y = ub.next();
    if (x.w != y.w) return x.w < y.w ? -1 : 1;
    if (!x.w) break;
    if (x.digits) {
      if (const int c = compare_numbers(x, y)) return c;
    }
  }
  if (const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()))) return c < 0 ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool register_name_order(sqlite3 *db) {
  return sqlite3_create_collation_v2(db, kNameCollation, SQLITE_UTF8, nullptr, &collate, nullptr) == SQLITE_OK;
}

} // namespace devserver
