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
/// Reads up to `limit` + 1 bytes (so that a longer file is known) as the preview:
/// the first `limit` bytes decoded as UTF-8, an incomplete character at the cut
/// dropped; bytes that are not UTF-8 fail.
TextPreview decode(QByteArray bytes);
} // namespace preview_text
