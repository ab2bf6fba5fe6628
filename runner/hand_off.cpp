#include "hand_off.h"

#include <QStringDecoder>
#include <QtEndian>

namespace handoff {

QByteArray encode(const QStringList &paths)
{
    QByteArray text;
    for (const QString &p : paths) {
        // No file is named so: nothing is sent that the reader would have to drop.
        if (p.isEmpty() || p.contains(QChar(0)))
            continue;
        text += p.toUtf8();
        text += '\0';
    }
    QByteArray message(headerBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(anyPathTag, message.data());
    qToBigEndian<quint32>(quint32(text.size()), message.data() + 4);
    return message + text;
}

QStringList parseText(const QByteArray &text, char separator)
{
    QStringList paths;
    for (const QByteArray &line : text.split(separator)) {
        if (line.isEmpty())
            continue;
        // The sender writes no byte-order mark: one at a line's start belongs to the
        // name (dropped, it would make a line of only a mark an empty path).
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString path = decoder.decode(line);
        if (decoder.hasError() || path.contains(QChar(0)))
            continue;
        paths.append(path);
    }
    return paths;
}

Reader::State Reader::feed(const QByteArray &bytes)
{
    if (_state != State::incomplete)
        return _state;
    _buffer += bytes;
    if (!_length && _buffer.size() >= headerBytes) {
        _tag = qFromBigEndian<quint32>(_buffer.constData());
        const quint32 length = qFromBigEndian<quint32>(_buffer.constData() + 4);
        if (length > maxTextBytes)
            return _state = State::invalid;
        _length = length;
        // One allocation for the whole message, not a doubling per piece.
        _buffer.reserve(headerBytes + qsizetype(length));
    }
    if (!_length)
        return _state;
    const qsizetype total = headerBytes + qsizetype(*_length);
    if (_buffer.size() < total)
        return _state;
    // One message per connection: anything after it is not read.
    _buffer.truncate(total);
    if (_tag == anyPathTag)
        _separator = '\0';
    return _state = (_tag == tag || _tag == anyPathTag ? State::complete : State::otherTag);
}

QStringList Reader::paths() const
{
    if (_state != State::complete)
        return {};
    return parseText(_buffer.mid(headerBytes), _separator);
}

} // namespace handoff
