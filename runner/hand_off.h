#pragma once
// The message a second start of the program sends the running one: a tag, the
// length of the text and the text, each upload path in UTF-8 followed by a line
// feed. Read from another process, so its size is bounded.
#include <QByteArray>
#include <QStringList>
#include <optional>

namespace handoff {

constexpr quint32 tag = 0x41420001;
/// The most text a message may carry; a longer one is refused unread.
constexpr quint32 maxTextBytes = 4 * 1024 * 1024;
/// Header: tag and length, both big-endian 32-bit.
constexpr int headerBytes = 8;

QByteArray encode(const QStringList &paths);

/// The text's non-empty lines in order; a carriage return stays part of its line.
/// A line that is not valid UTF-8 cannot name the file it meant and is dropped.
QStringList parseText(const QByteArray &text);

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

private:
    QByteArray _buffer;
    State _state = State::incomplete;
    quint32 _tag = 0;
    std::optional<quint32> _length;
};

} // namespace handoff
