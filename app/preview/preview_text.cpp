/*
 * Turns the raw start of a file into text a view can lay out quickly. decode() trims the bytes,
 * converts them and hands the string to wrapped(), which copies it while breaking long lines and
 * counting them. Either step can mark the result truncated.
 */
#include "preview/preview_text.h"

#include <QStringDecoder>

namespace preview_text {

TextPreview decode(QByteArray bytes)
{
    TextPreview result;
    result.truncated = bytes.size() > limit;
    if (result.truncated) {
        bytes.truncate(limit);
        // A cut text first loses the incomplete character at its end.
        for (qsizetype i = bytes.size() - 1; i >= 0 && i >= bytes.size() - 4; --i) {
            const auto b = static_cast<unsigned char>(bytes.at(i));
            if ((b & 0xC0) == 0x80)
                continue;
            // The first byte's high bits tell the character's length: a cut after E2 82 finds E2
            // needing 3 bytes with 2 there, so both go.
            const qsizetype needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (bytes.size() - i < needed)
                bytes.truncate(i);
            break;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // The decoder returns a lazy result; storing it as a QString runs the conversion, which
    // hasError() below depends on.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        result.failed = true;
        return result;
    }
    bool cut = false;
    result.text = wrapped(text, &cut);
    result.truncated = result.truncated || cut;
    return result;
}

// Only ever sets `cut` to true, so the caller has to start it at false.
QString wrapped(const QString &text, bool *cut)
{
    QString out;
    out.reserve(text.size() + text.size() / maxLineLength + 1);
    qsizetype lines = 1;
    qsizetype lineStart = 0; // in `out`
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            if (++lines > maxLines) {
                *cut = true;
                return out;
            }
            out += c;
            lineStart = out.size();
            continue;
        }
        if (out.size() - lineStart >= maxLineLength) {
            // Break at the last space of the piece's final fifth, else right here;
            // never between the halves of a surrogate pair or before a combining mark.
            qsizetype at = out.size();
            // A space at index 949 of a 1000-unit piece breaks at 950: the space stays above and
            // 50 units start the next line.
            for (qsizetype k = out.size() - 1; k > out.size() - maxLineLength / 5; --k) {
                if (out.at(k).isSpace()) {
                    at = k + 1;
                    break;
                }
            }
            if (at == out.size()) {
                // `c` comes right after a break here.
                const auto joined = [&](qsizetype k) {
                    const QChar next = k == out.size() ? c : out.at(k);
                    return next.isLowSurrogate() || next.isMark();
                };
                // At least one unit stays on the line, so the break moves forward even in a piece
                // made only of marks.
                while (at > lineStart + 1 && joined(at))
                    --at;
            }
            if (++lines > maxLines) {
                *cut = true;
                out.truncate(at);
                return out;
            }
            out.insert(at, u'\n');
            lineStart = at + 1;
        }
        out += c;
    }
    return out;
}

} // namespace preview_text
