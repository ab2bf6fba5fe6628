// A zip archive (stored, no compression) written piece by piece while the files are read,
// so several files download as one without being gathered first.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace devserver {

class ZipStream {
public:
  struct Item {
    std::string name;      // path inside the archive; folders end in "/"
    std::string disk_path; // empty for folders
    uint64_t size = 0;
  };

  explicit ZipStream(std::vector<Item> items);
  ~ZipStream();
  ZipStream(const ZipStream &) = delete;
  ZipStream &operator=(const ZipStream &) = delete;

  // The archive format used here cannot describe more than this.
  static bool fits(const std::vector<Item> &items);
  // Writes the next piece; calls sink.done() after the last one. False aborts the response.
  bool next(httplib::DataSink &sink);

private:
  bool emit(httplib::DataSink &sink, const std::string &bytes);
  std::string local_header(const Item &item) const;
  std::string central_directory() const;

  std::vector<Item> items_;
  std::vector<uint32_t> crcs_;
  std::vector<uint64_t> offsets_;
  size_t index_ = 0;
  enum class Phase { header, data, descriptor, directory, finished } phase_ = Phase::header;
  FILE *file_ = nullptr;
  uint64_t remaining_ = 0;
  uint64_t written_ = 0;
  uint32_t crc_ = 0;
  uint16_t dos_time_ = 0;
  uint16_t dos_date_ = 0;
  std::vector<char> buffer_;
};

} // namespace devserver
