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
            const qsizetype needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (bytes.size() - i < needed)
                bytes.truncate(i);
            break;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        result.failed = true;
    else
        result.text = std::move(text);
    return result;
}

} // namespace preview_text
