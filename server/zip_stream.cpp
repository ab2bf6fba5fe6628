/*
 * Turns a list of files and folders into zip bytes, one piece per call of next(), so memory use
 * does not grow with the file contents. An item goes through the header, data and descriptor
 * phases, skipping data when its size is zero; after the last item the central directory closes
 * the archive. On the way written_ counts the bytes sent, while offsets_ and crcs_ gain one value
 * per item for the directory to use. Call fits() beforehand, since next() does not check the
 * limits.
 */
#include "zip_stream.h"

#include <zlib.h>

#include <ctime>

namespace devserver {

namespace {

constexpr uint16_t kFlags = 0x0808; // sizes known, CRC follows the data; names in UTF-8

void put16(std::string &s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string &s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

} // namespace

ZipStream::ZipStream(std::vector<Item> items) : items_(std::move(items)), buffer_(1 << 20) {
  const time_t now = time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // Seconds are halved to fit five bits: 13:45:30 becomes 13<<11 | 45<<5 | 15 = 28079. Below,
  // tm_year counts from 1900 but the zip date from 1980, hence the 80.
  dos_time_ = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  dos_date_ = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

ZipStream::~ZipStream() {
  if (file_) std::fclose(file_);
}

bool ZipStream::fits(const std::vector<Item> &items) {
  uint64_t total = 22;
  // Local header 30, descriptor 16, directory entry 46, and the name twice. One item with a
  // five-byte name and 100 bytes of data totals 22 + 92 + 10 + 100 = 224.
  for (const auto &i : items) total += 30 + 16 + 46 + 2 * i.name.size() + i.size;
  return items.size() < 0xFFFF && total < 0xFFFFFFFFull;
}

bool ZipStream::emit(httplib::DataSink &sink, const std::string &bytes) {
  written_ += bytes.size();
  return sink.write(bytes.data(), bytes.size());
}

std::string ZipStream::local_header(const Item &item) const {
  std::string h;
  put32(h, 0x04034b50);
  put16(h, 20);
  put16(h, kFlags);
  put16(h, 0); // stored
  put16(h, dos_time_);
  put16(h, dos_date_);
  // The CRC is not known until the data has been read; the descriptor carries it.
  put32(h, 0);
  put32(h, static_cast<uint32_t>(item.size));
  put32(h, static_cast<uint32_t>(item.size));
  put16(h, static_cast<uint32_t>(item.name.size()));
  put16(h, 0);
  return h + item.name;
}

std::string ZipStream::central_directory() const {
  std::string cd;
  for (size_t k = 0; k < items_.size(); ++k) {
    const auto &item = items_[k];
    const bool dir = !item.name.empty() && item.name.back() == '/';
    put32(cd, 0x02014b50);
    put16(cd, 0x0314); // made on Unix, format 2.0
    put16(cd, 20);
    put16(cd, kFlags);
    put16(cd, 0);
    put16(cd, dos_time_);
    put16(cd, dos_date_);
    put32(cd, crcs_[k]);
    put32(cd, static_cast<uint32_t>(item.size));
    put32(cd, static_cast<uint32_t>(item.size));
    put16(cd, static_cast<uint32_t>(item.name.size()));
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put32(cd, dir ? ((040755u << 16) | 0x10) : (0100644u << 16));
    put32(cd, static_cast<uint32_t>(offsets_[k]));
    cd += item.name;
  }
  // emit() has not counted the directory yet, so written_ is still the offset where it starts.
  const auto cd_offset = static_cast<uint32_t>(written_);
  std::string end;
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<uint32_t>(items_.size()));
  put16(end, static_cast<uint32_t>(items_.size()));
  put32(end, static_cast<uint32_t>(cd.size()));
  put32(end, cd_offset);
  put16(end, 0);
  return cd + end;
}

bool ZipStream::next(httplib::DataSink &sink) {
  switch (phase_) {
  case Phase::header: {
    if (index_ == items_.size()) {
      phase_ = Phase::directory;
      return next(sink);
    }
    const auto &item = items_[index_];
    // Must come before emit() advances written_, so that it points at this header's first byte.
    offsets_.push_back(written_);
    crc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    remaining_ = item.size;
    if (!item.disk_path.empty()) {
      file_ = std::fopen(item.disk_path.c_str(), "rb");
      if (!file_) return false;
    }
    phase_ = remaining_ > 0 ? Phase::data : Phase::descriptor;
    return emit(sink, local_header(item));
  }
  case Phase::data: {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining_, buffer_.size()));
    const size_t got = std::fread(buffer_.data(), 1, want, file_);
    // The header has already promised item.size bytes, so a file that turns out shorter can only
    // abort the response.
    if (got == 0) return false;
    crc_ = static_cast<uint32_t>(crc32(crc_, reinterpret_cast<const Bytef *>(buffer_.data()), static_cast<uInt>(got)));
    remaining_ -= got;
    if (remaining_ == 0) phase_ = Phase::descriptor;
    written_ += got;
    return sink.write(buffer_.data(), got);
  }
  case Phase::descriptor: {
    if (file_) {
      std::fclose(file_);
      file_ = nullptr;
    }
    crcs_.push_back(crc_);
    const auto size = static_cast<uint32_t>(items_[index_].size);
    std::string d;
    put32(d, 0x08074b50);
    put32(d, crc_);
    put32(d, size);
    put32(d, size);
    ++index_;
    phase_ = Phase::header;
    return emit(sink, d);
  }
  case Phase::directory: {
    phase_ = Phase::finished;
    if (!emit(sink, central_directory())) return false;
    sink.done();
    return true;
  }
  case Phase::finished: sink.done(); return true;
  }
  return false;
}

} // namespace devserver
