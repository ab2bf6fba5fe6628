/*
 * Turns one page of a listing, a JSON object with a "data" list and pagination, into printable
 * lines. listingLines() first lets scanPage() read the bytes in a single pass: readRecord() picks
 * out the members a line needs and appendLine() writes it, without a JSON tree for the records.
 * When something does not fit, the scan's result is dropped and renderedPage() reads the same
 * bytes from the start with the JSON library and the entry model. Both ways have to give the same
 * text, so a change to the columns here needs the same change in entryTable().
 */
#include "cli/cli_listing_page.h"

#include "cli/cli_entries.h"
#include "core/json_fields.h"

#include <QHash>
#include <QTimeZone>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// The parser's callback takes records out of the tree while it grows, so a page's records are not
// held in memory together. Broken JSON, a failed check or an exception from `render` ends with
// `readable` false instead of a throw; page.text may then already hold the lines of earlier
// records.
ListingPage renderedPage(const QByteArray &bytes, const std::function<QByteArray(const Json &)> &render)
{
    // Each record is turned into its text as soon as it is parsed and then dropped.
    ListingPage page;
    bool inData = false;
    // By the end the parsed "data" list is empty even for a full page, because its records were
    // dropped; this flag keeps the difference.
    bool anyRecord = false;
    try {
        const Json body = Json::parse(
            bytes.constData(), bytes.constData() + bytes.size(),
            [&](int depth, Json::parse_event_t event, Json &parsed) {
                if (depth > 64)
                    throw std::runtime_error("nested too deep");
                // The root's keys arrive at depth 1, so a "data" key inside a record does not
                // switch this on, and the root's next key switches it off.
                if (depth == 1 && event == Json::parse_event_t::key)
                    inData = parsed == "data";
                // Depth 0 is the root, 1 the list, 2 a record; objects inside a record end deeper
                // and stay part of it. Returning false makes the parser leave the record out of
                // the list.
                if (inData && depth == 2 && event == Json::parse_event_t::object_end) {
                    anyRecord = true;
                    page.text += render(parsed);
                    return false;
                }
                return true;
            });
        // The records are gone by now, so whatever is left in the list was not an object: [{...},
        // 5] leaves [5]. An object in place of the list is refused here too, although its inner
        // objects were rendered.
        if (!body.is_object() || !body.contains("data") || !body["data"].is_array() || !body["data"].empty()) {
            page.readable = false; // no list of records, or one holding other things
            return page;
        }
        page.empty = !anyRecord;
        page.pagination = Pagination::fromJson(body);
    } catch (const std::exception &) {
        page.readable = false;
    }
    return page;
}

namespace {

// Bounds the recursion of Scanner::skip(), so deeply nested input cannot use up the stack; the
// same number as in renderedPage().
constexpr int maxDepth = 64;

/// A strict reader of JSON text (RFC 8259, UTF-8 checked as the entry model's parser
/// does), for the few members it is asked for; anything it does not take is only checked.
class Scanner
{
public:
    Scanner(const char *from, const char *to)
        : p(from)
        , end(to)
    {
    }

    // The next unread byte of the caller's buffer, which must outlive the scanner and its views. A
    // failed read may leave it in the middle of a token, since nothing is rewound; the caller then
    // has to give up on the page.
    const char *p;
    const char *end;

    void space()
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }
    bool take(char c)
    {
        space();
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    // Looks without taking, and leaves p on the next token, which readRecord() relies on when it
    // reads *p itself.
    [[nodiscard]] bool at(char c)
    {
        space();
        return p < end && *p == c;
    }

    /// A string; `out` is its text (a view of the input, or of `scratch` when it had escapes).
    bool string(std::string_view &out, std::string &scratch)
    {
        if (!take('"'))
            return false;
        const char *start = p;
        bool escaped = false;
        // An earlier string decoded into the same scratch loses its text here, so a view that is
        // still needed must have a scratch of its own.
        scratch.clear();
        for (;;) {
            // Plain ASCII in one run.
            const char *run = p;
            while (p < end) {
                const auto c = static_cast<unsigned char>(*p);
                if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80)
                    break;
                ++p;
            }
            if (escaped)
                scratch.append(run, size_t(p - run));
            if (p >= end)
                return false;
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                out = escaped ? std::string_view(scratch) : std::string_view(start, size_t(p - start));
                ++p;
                return true;
            }
            if (c < 0x20)
                return false; // a control character must be escaped
            if (c >= 0x80) {
                const char *seq = p;
                if (!utf8Sequence())
                    return false;
                if (escaped)
                    scratch.append(seq, size_t(p - seq));
                continue;
            }
            // A backslash: from here on the text is decoded into `scratch`.
            if (!escaped) {
                escaped = true;
                scratch.assign(start, size_t(p - start));
            }
            if (!escape(scratch))
                return false;
        }
    }

    /// A number; `integer` holds it when it is an integer that fits.
    bool number(std::optional<qint64> &integer)
    {
        space();
        integer.reset();
        const char *start = p;
        if (p < end && *p == '-')
            ++p;
        if (p >= end || !isDigit(*p))
            return false;
        // A zero ends the integer part: for 01 the 1 is left over, and the caller fails when it
        // finds no comma or bracket there.
        if (*p == '0')
            ++p;
        else
            while (p < end && isDigit(*p))
                ++p;
        bool whole = true;
        if (p < end && *p == '.') {
            whole = false;
            ++p;
            if (p >= end || !isDigit(*p))
                return false;
            while (p < end && isDigit(*p))
                ++p;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            whole = false;
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            if (p >= end || !isDigit(*p))
                return false;
            while (p < end && isDigit(*p))
                ++p;
        }
        if (whole) {
            const bool negative = *start == '-';
            qint64 v = 0;
            // Tests before multiplying, so the sum cannot overflow: with 922337203685477580 so
            // far, a 7 still fits and an 8 does not. The sign is put on last, which makes the
            // lowest qint64 count as too large as well.
            for (const char *d = start + (negative ? 1 : 0); d < p; ++d) {
                if (v > (std::numeric_limits<qint64>::max() - (*d - '0')) / 10)
                    return true; // an integer too large: the entry model decides (no `integer`)
                v = v * 10 + (*d - '0');
            }
            integer = negative ? -v : v;
        }
        return true;
    }

    bool word(const char *w)
    {
        space();
        const size_t n = std::strlen(w);
        if (size_t(end - p) < n || std::memcmp(p, w, n) != 0)
            return false;
        p += n;
        return true;
    }

    /// Any value, only checked.
    bool skip(int depth)
    {
        if (depth > maxDepth)
            return false;
        space();
        if (p >= end)
            return false;
        std::string_view text;
        switch (*p) {
        case '"':
            return string(text, _skipped);
        case '{':
            ++p;
            if (take('}'))
                return true;
            do {
                if (!string(text, _skipped) || !take(':') || !skip(depth + 1))
                    return false;
            } while (take(','));
            return take('}');
        case '[':
            ++p;
            if (take(']'))
                return true;
            do {
                if (!skip(depth + 1))
                    return false;
            } while (take(','));
            return take(']');
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default: {
            std::optional<qint64> ignored;
            return number(ignored);
        }
        }
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    /// One multi-byte UTF-8 character at p: no overlong forms, no surrogates, up to U+10FFFF.
    bool utf8Sequence()
    {
        const auto b = [this](ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
        const auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
        const ptrdiff_t left = end - p;
        const unsigned char c = b(0);
        // C0 and C1 would lead overlong forms and are left out. `left` is tested before the bytes
        // after p are read, here and in the longer cases.
        if (c >= 0xC2 && c <= 0xDF) {
            if (left < 2 || !cont(b(1)))
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (left < 3 || !cont(b(1)) || !cont(b(2)))
                return false;
            // E0 with a second byte below A0 would be overlong, ED with one above 9F a surrogate.
            if ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) > 0x9F))
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (left < 4 || !cont(b(1)) || !cont(b(2)) || !cont(b(3)))
                return false;
            if ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) > 0x8F))
                return false;
            p += 4;
        } else {
            return false;
        }
        return true;
    }

    bool hex4(unsigned &out)
    {
        if (end - p < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p++;
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= unsigned(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    /// A backslash escape at p, decoded onto `out`.
    bool escape(std::string &out)
    {
        ++p; // the backslash
        if (p >= end)
            return false;
        const char c = *p++;
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        unsigned code = 0;
        if (!hex4(code))
            return false;
        if (code >= 0xDC00 && code <= 0xDFFF)
            return false; // a second half without its first
        // Two escapes form one character beyond U+FFFF. D83D and DE00 give 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600, written below as F0 9F 98 80.
        if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                return false;
            p += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        return true;
    }

    // Kept apart from the callers' scratch strings, so skipping a value does not disturb a key
    // they still view.
    std::string _skipped;
};

/// What an entry's record must hold, member by member (as the entry model reads it).
enum class Kind { requiredInt, requiredText, textOrNull, intOrNull, boolOrIntOrNull, listOrNull, objectOrNull, any };

// Names not listed give Kind::any, so a member unknown here is checked as JSON and otherwise
// ignored.
Kind kindOf(std::string_view key)
{
    static const QHash<QByteArray, Kind> kinds = {
        {"id", Kind::requiredInt},           {"name", Kind::requiredText},      {"created_at", Kind::requiredText},
        {"updated_at", Kind::requiredText},  {"path", Kind::requiredText},      {"type", Kind::requiredText},
        {"hash", Kind::requiredText},        {"description", Kind::textOrNull}, {"file_name", Kind::textOrNull},
        {"mime", Kind::textOrNull},          {"password", Kind::textOrNull},    {"deleted_at", Kind::textOrNull},
        {"disk_prefix", Kind::textOrNull},   {"extension", Kind::textOrNull},   {"url", Kind::textOrNull},
        {"download_fingerprint", Kind::textOrNull}, {"file_size", Kind::intOrNull}, {"parent_id", Kind::intOrNull},
        {"workspace_id", Kind::intOrNull},   {"thumbnail", Kind::boolOrIntOrNull}, {"users", Kind::listOrNull},
        {"tags", Kind::listOrNull},          {"permissions", Kind::objectOrNull},
    };
    return kinds.value(QByteArray::fromRawData(key.data(), qsizetype(key.size())), Kind::any);
}

/// Printed as it is when plain ASCII: the same as printableName() gives for it.
QByteArray printable(std::string_view text)
{
    bool plain = true;
    for (const char c : text)
        plain = plain && static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    if (plain)
        return QByteArray(text.data(), qsizetype(text.size()));
    return printableName(QString::fromUtf8(text.data(), qsizetype(text.size()))).toUtf8();
}

/// The length QString would give the text (UTF-16 units), for the columns' padding.
qsizetype utf16Length(const QByteArray &utf8)
{
    // Continuation bytes count nothing, and a lead byte of F0 or above stands for a surrogate
    // pair: C3 A9 counts 1, F0 9F 98 80 counts 2.
    qsizetype n = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            n += b >= 0xF0 ? 2 : 1;
    }
    return n;
}

/// "yyyy-MM-dd HH:mm" in the local zone, as entryTable() writes the entry's time.
QByteArray localMinute(std::string_view text)
{
    // One zone per thread (see entryTable()); the last few answers kept, since records of
    // one page often share their time.
    thread_local const QTimeZone zone = QTimeZone::systemTimeZone();
    thread_local QHash<QByteArray, QByteArray> known;
    // A copy, because the cached key has to outlive the page the view points into.
    const QByteArray key(text.data(), qsizetype(text.size()));
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    QDateTime dt = parseIsoDateTime(QString::fromUtf8(key));
    if (dt.timeSpec() == Qt::OffsetFromUTC || dt.timeSpec() == Qt::TimeZone)
        dt = dt.toUTC();
    const QByteArray minute = dt.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm")).toUtf8();
    // Emptied as a whole, and tested before the insert, so the cache holds at most 4097 times.
    if (known.size() > 4096)
        known.clear();
    known.insert(key, minute);
    return minute;
}

// What a line needs of one record. The views point into the page's bytes or into the strings
// below, so they are good until the record is read into again, and a copy's views would still
// point into the original.
struct Record
{
    std::string_view type, name, updatedAt;
    std::string typeText, nameText, updatedText;
    std::optional<qint64> size;
    bool hasId = false;
};

/// One record's members; false when the record is not one the entry model reads (or
/// may not be: the model then decides).
bool readRecord(Scanner &in, Record &r)
{
    // The caller reuses the record, so nothing of the one before may stay: a missing file_size
    // must not show the last size.
    r = {};
    bool hasName = false, hasType = false, hasUpdated = false, hasCreated = false, hasPath = false, hasHash = false;
    std::string keyText, otherText;
    std::string_view name;
    if (!in.take('{') || in.take('}'))
        return false;
    do {
        if (!in.string(name, keyText) || !in.take(':'))
            return false;
        const Kind kind = kindOf(name);
        if (kind != Kind::any && in.at('n')) {
            if (!in.word("null") || kind == Kind::requiredInt || kind == Kind::requiredText)
                return false; // a required member that is null is missing
            // Of a repeated member the last one counts, so null takes back a size read earlier.
            if (name == "file_size")
                r.size.reset();
            // In a do-while, `continue` goes on to the test, so the comma is still taken.
            continue;
        }
        switch (kind) {
        case Kind::requiredInt:
        case Kind::intOrNull:
        case Kind::boolOrIntOrNull: {
            if (kind == Kind::boolOrIntOrNull && (in.at('t') || in.at('f'))) {
                if (!in.skip(1))
                    return false;
                break;
            }
            // A fraction, an exponent or a number too large leaves `v` empty. "file_size": 1.5e3
            // is valid JSON, yet it sends the whole page to the entry model.
            std::optional<qint64> v;
            if (!(in.at('-') || (in.p < in.end && *in.p >= '0' && *in.p <= '9')) || !in.number(v) || !v)
                return false; // not an integer that fits
            if (name == "id")
                r.hasId = true;
            else if (name == "file_size")
                r.size = v;
            break;
        }
        case Kind::requiredText:
        case Kind::textOrNull: {
            const bool type = name == "type", entryName = name == "name", updated = name == "updated_at";
            // `name` may be a view of keyText and is compared again below, so values go to other
            // strings. Type, name and update time have their own because they must last until the
            // line is written.
            std::string &scratch = type ? r.typeText : entryName ? r.nameText : updated ? r.updatedText : otherText;
            std::string_view text;
            if (!in.at('"') || !in.string(text, scratch))
                return false;
            if (type)
                r.type = text, hasType = true;
            else if (entryName)
                r.name = text, hasName = true;
            else if (updated)
                r.updatedAt = text, hasUpdated = true;
            else if (name == "created_at")
                hasCreated = true;
            else if (name == "path")
                hasPath = true;
            else if (name == "hash")
                hasHash = true;
            break;
        }
        case Kind::listOrNull:
        case Kind::objectOrNull:
            if (!in.at(kind == Kind::listOrNull ? '[' : '{') || !in.skip(2))
                return false;
            break;
        case Kind::any:
            if (!in.skip(2))
                return false;
            break;
        }
    } while (in.take(','));
    // created_at, path and hash are not printed, but a record without them must go to the entry
    // model instead of getting a line here.
    return in.take('}') && r.hasId && hasName && hasType && hasUpdated && hasCreated && hasPath && hasHash;
}

// Writes the type padded to 11, the size right-aligned in 9, the time and the name, two spaces
// apart. "image" gets 6 spaces after it, "12.3 MB" 2 before it. Longer texts are not cut and push
// the rest to the right. A file without a size is written as 0 bytes, a folder with "-".
void appendLine(QByteArray &out, Record &r)
{
    const bool folder = r.type == "folder";
    const QByteArray type = printable(r.type);
    const QByteArray size = folder ? QByteArray("-") : cliSizeText(r.size.value_or(0)).toLatin1();
    out += type;
    for (qsizetype n = utf16Length(type); n < 11; ++n)
        out += ' ';
    out += "  ";
    for (qsizetype n = size.size(); n < 9; ++n)
        out += ' ';
    out += size;
    out += "  ";
    out += localMinute(r.updatedAt);
    out += "  ";
    out += printable(r.name);
    if (folder)
        out += '/';
    out += '\n';
}

/// The fast reading; none when the page is not one it reads (the entry model decides then).
std::optional<ListingPage> scanPage(const QByteArray &bytes)
{
    Scanner in(bytes.constData(), bytes.constData() + bytes.size());
    ListingPage page;
    Json envelope = Json::object();
    bool sawData = false;
    bool anyRecord = false;
    std::string keyText;
    std::string_view key;
    Record record;
    if (!in.take('{'))
        return std::nullopt;
    if (!in.at('}')) {
        do {
            if (!in.string(key, keyText) || !in.take(':'))
                return std::nullopt;
            if (key == "data") {
                if (sawData || !in.take('['))
                    return std::nullopt;
                sawData = true;
                if (!in.take(']')) {
                    do {
                        if (!readRecord(in, record))
                            return std::nullopt;
                        anyRecord = true;
                        appendLine(page.text, record);
                    } while (in.take(','));
                    if (!in.take(']'))
                        return std::nullopt;
                }
                continue;
            }
            // The other members are small (the pagination): kept as the model reads them.
            const std::string name(key);
            in.space();
            const char *from = in.p;
            // Finds where the value ends and limits its depth, so the library gets exactly these
            // bytes. It can still throw: 1e999 follows the grammar but is too large a number for
            // it.
            if (!in.skip(1))
                return std::nullopt;
            try {
                envelope[name] = Json::parse(from, in.p);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        } while (in.take(','));
    }
    if (!in.take('}'))
        return std::nullopt;
    in.space();
    // Text after the closing brace, or a page without "data" such as {}, is not taken for an empty
    // listing.
    if (in.p != in.end || !sawData)
        return std::nullopt;
    page.empty = !anyRecord;
    page.pagination = Pagination::fromJson(envelope);
    return page;
}

} // namespace

// A failed scan leaves no trace: its lines were in a page of its own, so the second reading starts
// over and no line comes twice.
ListingPage listingLines(const QByteArray &bytes)
{
    if (std::optional<ListingPage> page = scanPage(bytes))
        return std::move(*page);
    // entryTable() gets one entry at a time, so the records keep the page's order, as in the scan,
    // instead of being sorted folders first.
    return renderedPage(bytes, [](const Json &record) {
        return entryTable({FileEntry::fromJson(record)}).value(0).toUtf8() + '\n';
    });
}
