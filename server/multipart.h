// A streaming reader of multipart/form-data bodies of known length, straight from the
// connection in large pieces: part contents are handed on as they arrive, never held whole.
#pragma once

#include "connection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace devserver {

struct PartHead {
  std::string name;
  std::optional<std::string> filename; // set for file parts
};

struct MultipartHandler {
  // False stops reading (the handler has decided to refuse the request).
  std::function<bool(const PartHead &)> on_part;
  std::function<bool(const char *data, size_t n)> on_data;
};

enum class MultipartResult {
  Done,      // every part read up to the closing delimiter, the body consumed
  Stopped,   // a callback said stop
  Malformed, // not a well-formed body
  Cut,       // the connection ended or went quiet before the announced length
};

// A request body as it comes: a known length, or chunked transfer coding taken apart.
class BodyReader {
public:
  BodyReader(ConnectionStream &strm, std::optional<uint64_t> length) : strm_(strm), left_(length.value_or(0)),
                                                                         chunked_(!length) {}
  // Bytes read (> 0), 0 at the end of the body, -1 when the connection ended early or the coding is bad.
  ssize_t read(char *out, size_t n);
  [[nodiscard]] uint64_t consumed() const { return consumed_; }
  [[nodiscard]] bool at_end() const { return done_; }
  // The bytes still to come when the length is known.
  [[nodiscard]] std::optional<uint64_t> length_left() const {
    return chunked_ ? std::nullopt : std::optional<uint64_t>(left_);
  }

private:
  bool next_chunk();
  bool read_line(std::string &line);

  ConnectionStream &strm_;
  uint64_t left_;       // of the body, or of the current chunk
  bool chunked_;
  bool started_ = false; // chunked: a chunk has been opened
  bool done_ = false;
  uint64_t consumed_ = 0;
};

// The boundary parameter of a multipart/form-data Content-Type, if any.
std::optional<std::string> multipart_boundary(const std::string &content_type);

// Reads the whole body (less on Cut or Stopped).
MultipartResult read_multipart(BodyReader &body, const std::string &boundary, const MultipartHandler &handler);

// Reads and drops the rest of the body, up to `max` bytes; true when it was all read.
bool discard_body(BodyReader &body, uint64_t max);

} // namespace devserver
