#pragma once
// The message a second start of the program sends the running one: a tag, the
// length of the text and the text, each upload path in UTF-8 followed by a NUL
// byte (the one byte no file name holds, so any path travels, line feeds too).
// The older form, each path followed by a line feed under its own tag, is still
// read. Read from another process, so its size is bounded.
#include <QByteArray>
#include <QStringList>
#include <optional>

namespace handoff {

/// Paths each followed by a line feed (older senders).
constexpr quint32 tag = 0x41420001;
/// Paths each followed by a NUL byte (what encode writes).
constexpr quint32 anyPathTag = 0x41420002;
/// The most text a message may carry; a longer one is refused unread.
constexpr quint32 maxTextBytes = 4 * 1024 * 1024;
/// Header: tag and length, both big-endian 32-bit.
constexpr int headerBytes = 8;

QByteArray encode(const QStringList &paths);

/// The text's non-empty pieces between separators, in order; a carriage return stays
/// part of its path. A piece that is not valid UTF-8, or that holds a NUL, cannot
/// name the file it meant and is dropped.
QStringList parseText(const QByteArray &text, char separator = '\n');

/// Reads one message as its bytes arrive.
class Reader
{
public:
    enum class State { incomplete, complete, otherTag, invalid };
    /// Adds bytes; returns the state reached.
    State feed(const QByteArray &bytes);
    [[nodiscard]] State state() const { return _state; }
    /// The paths of a complete message with our tag.
    [[nodiscard]] QStringList paths() const;
    /// Frees the message's bytes (once its paths were taken).
    void release() { _buffer = QByteArray(); }

private:
    QByteArray _buffer;
    State _state = State::incomplete;
    quint32 _tag = 0;
    char _separator = '\n';
    std::optional<quint32> _length;
};

} // namespace handoff
