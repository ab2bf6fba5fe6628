// The JSON of entries as the app reads them, written straight as text, and kept per entry and
// viewer until something it shows changes.
#pragma once

#include "db.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace devserver {

// Appends `s` as a JSON string (quoted, escaped; bytes that are not UTF-8 become U+FFFD).
void append_json_string(std::string &out, std::string_view s);

// Writes the JSON objects of rows of `entries` for one viewer, each into its own text, with the
// few queries a whole set needs (owners, shares, folder sizes, links, tags), not some per entry.
std::vector<std::string> entry_texts(Db &db, const std::vector<Row> &rows, int64_t viewer_id);

// Texts of entries by id and viewer, each kept with the change stamps it was made under
// (Db::entries() of the entry, Db::people()) and used while they hold. Bounded in bytes.
class EntryTexts {
public:
  // Appends the JSON objects of the entries `ids` (in that order, comma-separated) to `out`;
  // ids no longer found are left out. Returns how many were written.
  size_t append(Db &db, const std::vector<int64_t> &ids, int64_t viewer_id, std::string &out);

private:
  struct Key {
    int64_t id;
    int64_t viewer;
    bool operator==(const Key &o) const { return id == o.id && viewer == o.viewer; }
  };
  struct KeyHash {
    size_t operator()(const Key &k) const {
      return static_cast<size_t>((static_cast<uint64_t>(k.id) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(k.viewer));
    }
  };
  struct Item {
    uint64_t entry_stamp;
    uint64_t people;
    std::shared_ptr<const std::string> text;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<Key, Item, KeyHash> items;
    size_t bytes = 0;
  };
  static constexpr size_t kShards = 64;
  static constexpr size_t kShardBytes = (96u << 20) / kShards;
  Shard &shard(const Key &k) { return shards_[KeyHash{}(k) % kShards]; }
  void keep(const Key &k, Item item);

  std::array<Shard, kShards> shards_;
};

} // namespace devserver
