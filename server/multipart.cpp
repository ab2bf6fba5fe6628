#include "multipart.h"

#include "util.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace devserver {

namespace {

constexpr size_t kPiece = 1 << 20;
constexpr size_t kMaxPartHead = 16 << 10;

// The value of a `key=` parameter of a header value, quoted or bare.
std::optional<std::string> parameter(const std::string &value, const std::string &key) {
  // Whatever precedes the first semicolon is skipped. Names are lower-cased before the comparison,
  // so key must be given in lower case. Semicolons inside quotes do not split: in `form-data;
  // name="a;b"; filename=x`, name is a;b.
  size_t pos = 0;
  while (pos < value.size()) {
    const auto semi = value.find(';', pos);
    if (semi == std::string::npos) break;
    pos = semi + 1;
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
    const auto eq = value.find('=', pos);
    if (eq == std::string::npos) break;
    const auto name = to_lower(trim(value.substr(pos, eq - pos)));
    pos = eq + 1;
    std::string v;
    if (pos < value.size() && value[pos] == '"') {
      for (++pos; pos < value.size() && value[pos] != '"'; ++pos) {
        if (value[pos] == '\\' && pos + 1 < value.size()) ++pos;
        v += value[pos];
      }
      // Steps over the closing quote. If the quote was never closed, pos ends up past the end and
      // the loop stops.
      ++pos;
    } else {
      const auto end = value.find(';', pos);
      v = trim(value.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
      pos = end == std::string::npos ? value.size() : end;
    }
    if (name == key) return v;
  }
  return std::nullopt;
}

// Only Content-Disposition is used; other header lines are passed over. A head without that line,
// or with no name in it, is refused. A missing filename stays nullopt, distinct from an empty one.
std::optional<PartHead> parse_part_head(const std::string &head) {
  PartHead out;
  bool has_disposition = false;
  for (const auto &raw : split(head, '\n')) {
    const auto line = trim(raw);
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (to_lower(trim(line.substr(0, colon))) != "content-disposition") continue;
    const auto value = line.substr(colon + 1);
    const auto name = parameter(value, "name");
    if (!name) return std::nullopt;
    out.name = *name;
    out.filename = parameter(value, "filename");
    has_disposition = true;
  }
  if (!has_disposition) return std::nullopt;
  return out;
}

} // namespace

// Reads byte by byte so that nothing after the line is taken from the stream, where read() expects
// the data. Fails at the end of the stream or after 4096 bytes without a newline.
bool BodyReader::read_line(std::string &line) {
  line.clear();
  char ch = 0;
  while (line.size() < 4096) {
    if (strm_.read_some(&ch, 1) != 1) return false;
    ++consumed_;
    if (ch == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line += ch;
  }
  return false;
}

// Moves to the next chunk and sets left_ to its size. True is also returned for the closing
// zero-size chunk, with done_ set, so the caller must check done_ afterwards.
bool BodyReader::next_chunk() {
  std::string line;
  if (started_) { // the CRLF after the previous chunk's data
    if (!read_line(line) || !line.empty()) return false;
  }
  started_ = true;
  if (!read_line(line)) return false;
  const auto size_text = trim(line.substr(0, line.find(';')));
  // Fifteen hex digits are at most 60 bits, so stoull cannot go out of range; signs and prefixes
  // are refused. An extension has been cut off already: "1a;x=y" is 26 bytes.
  if (size_text.empty() || size_text.size() > 15 || size_text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  left_ = std::stoull(size_text, nullptr, 16);
  if (left_ == 0) {
    // Trailer lines up to an empty one.
    for (int k = 0; k < 100; ++k) {
      if (!read_line(line)) return false;
      if (line.empty()) {
        done_ = true;
        return true;
      }
    }
    return false;
  }
  return true;
}

// Returns the bytes read, 0 at the end of the body and -1 if the stream fails or the framing is
// wrong.
ssize_t BodyReader::read(char *out, size_t n) {
  if (done_ || n == 0) return 0;
  if (left_ == 0) {
    if (!chunked_) {
      done_ = true;
      return 0;
    }
    if (!next_chunk()) return -1;
    if (done_) return 0;
  }
  // Asking for no more than left_ keeps the read inside this chunk or body, so bytes that follow
  // it on the connection stay there.
  const auto got = strm_.read_some(out, static_cast<size_t>(std::min<uint64_t>(n, left_)));
  if (got <= 0) return -1;
  left_ -= static_cast<uint64_t>(got);
  consumed_ += static_cast<uint64_t>(got);
  // A body of fixed length ends with its last byte; a chunked one ends only at its zero-size
  // chunk.
  if (!chunked_ && left_ == 0) done_ = true;
  return got;
}

std::optional<std::string> multipart_boundary(const std::string &content_type) {
  if (to_lower(content_type).rfind("multipart/form-data", 0) != 0) return std::nullopt;
  const auto b = parameter(content_type, "boundary");
  if (!b || b->empty() || b->size() > 200) return std::nullopt;
  return b;
}

MultipartResult read_multipart(BodyReader &body, const std::string &boundary, const MultipartHandler &handler) {
  // The body is read as if it began with CRLF, so that every delimiter is CRLF "--" boundary.
  const std::string delim = "\r\n--" + boundary;
  // A small body gets a buffer of its own size: big ones come mapped and unmapped by the
  // allocator, which costs every thread of the process a flush of its address cache.
  const uint64_t piece = std::min<uint64_t>(kPiece, body.length_left().value_or(kPiece) + 64);
  const size_t capacity = static_cast<size_t>(piece) + kMaxPartHead + delim.size() + 4;
  std::unique_ptr<char[]> buf(new char[capacity]);
  std::memcpy(buf.get(), "\r\n", 2);
  size_t have = 2;
  bool cut = false;
  enum { Preamble, Head, Body, Epilogue } state = Preamble;
  bool in_part = false;

  const auto more = [&]() -> bool {
    if (have == capacity) return false;
    const auto n = body.read(buf.get() + have, capacity - have);
    if (n < 0) cut = true;
    if (n <= 0) return false;
    have += static_cast<size_t>(n);
    return true;
  };
  const auto short_end = [&] { return cut ? MultipartResult::Cut : MultipartResult::Malformed; };
  const auto drop = [&](size_t n) {
    std::memmove(buf.get(), buf.get() + n, have - n);
    have -= n;
  };

  for (;;) {
    if (state == Epilogue) {
      return discard_body(body, kMaxPartHead) ? MultipartResult::Done : MultipartResult::Malformed;
    }
    if (state == Head) {
      const auto *end = static_cast<const char *>(memmem(buf.get(), have, "\r\n\r\n", 4));
      if (!end) {
        if (have > kMaxPartHead) return MultipartResult::Malformed;
        if (!more()) return short_end();
        continue;
      }
      const auto head_len = static_cast<size_t>(end - buf.get());
      const auto head = parse_part_head(std::string(buf.get(), head_len));
      if (!head) return MultipartResult::Malformed;
      drop(head_len + 4);
      if (!handler.on_part(*head)) return MultipartResult::Stopped;
      state = Body;
      in_part = true;
      continue;
    }
    // Preamble or a part's content, up to the next delimiter.
    const auto *hit = static_cast<const char *>(memmem(buf.get(), have, delim.data(), delim.size()));
    if (!hit) {
      // Everything but a possible start of the delimiter at the end is content.
      const size_t keep = std::min(have, delim.size() - 1);
      if (in_part && have > keep && !handler.on_data(buf.get(), have - keep)) return MultipartResult::Stopped;
      drop(have - keep);
      if (!more()) return short_end();
      continue;
    }
    const auto at = static_cast<size_t>(hit - buf.get());
    if (in_part && at > 0 && !handler.on_data(buf.get(), at)) return MultipartResult::Stopped;
    drop(at);
    // What follows the delimiter: "--" closes the body, CRLF starts the next part's head.
    while (have < delim.size() + 2)
      if (!more()) return short_end();
    const char *after = buf.get() + delim.size();
    if (after[0] == '-' && after[1] == '-') {
      state = Epilogue;
      continue;
    }
    if (after[0] != '\r' || after[1] != '\n') return MultipartResult::Malformed;
    drop(delim.size() + 2);
    state = Head;
    in_part = false;
  }
}

bool discard_body(BodyReader &body, uint64_t max) {
  if (body.at_end()) return true;
  // No bigger than what is left: every upload ends here, and a buffer the allocator maps and
  // unmaps costs every thread of the process a flush of its address cache.
  const auto size = static_cast<size_t>(std::clamp<uint64_t>(body.length_left().value_or(kPiece), 1, kPiece));
  std::unique_ptr<char[]> buf(new char[size]);
  uint64_t read = 0;
  while (!body.at_end()) {
    if (read >= max) return false;
    const auto n = body.read(buf.get(), size);
    if (n < 0) return false;
    read += static_cast<uint64_t>(n);
  }
  return true;
}

} // namespace devserver
