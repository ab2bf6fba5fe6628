#pragma once
// The text preview's decoding: the first part of a file as UTF-8.
#include <QByteArray>
#include <QString>

/// What the text preview shows.
struct TextPreview
{
    QString text;
    bool failed = false;
    /// Only the first part of a long file is in `text`.
    bool truncated = false;
};

namespace preview_text {
/// The text preview shows at most this many bytes of a file.
inline constexpr qint64 limit = 256 * 1024;
/// A line longer than this is shown wrapped into lines of at most this many
/// characters: the text view lays out one line without a break opportunity (a
/// 256 KiB line of letters) in most of a second, and a wrapped one in milliseconds.
inline constexpr qsizetype maxLineLength = 1000;
/// At most this many lines are shown (the rest counts as cut): a hundred thousand
/// short lines take the text view over half a second too.
inline constexpr qsizetype maxLines = 4000;
/// Reads up to `limit` + 1 bytes (so that a longer file is known) as the preview:
/// the first `limit` bytes decoded as UTF-8, an incomplete character at the cut
/// dropped, then wrapped and cut (see wrapped()); bytes that are not UTF-8 fail.
TextPreview decode(QByteArray bytes);
/// The text with lines longer than maxLineLength broken (at a space near the end
/// of the piece where there is one, never inside a character), and cut after
/// maxLines lines; `cut` is set when lines were left out.
QString wrapped(const QString &text, bool *cut);
} // namespace preview_text
