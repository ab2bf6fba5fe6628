// Uploads: a multipart body streamed from the connection straight into the stored file.
#include "crypto.h"
#include "files.h"
#include "multipart.h"
#include "store.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>

namespace devserver {

namespace {

// Collects an upload's file part, in large writes, into the file it is stored as; removed again
// unless kept (a kill meanwhile leaves a file no row names, which the sweep at start removes).
class UploadSink {
public:
  explicit UploadSink(const std::filesystem::path &path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  ~UploadSink() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) {
      std::error_code ec;
      std::filesystem::remove(path_, ec);
    }
  }
  bool ok() const { return fd_ >= 0 && !failed_; }
  void add(const char *data, size_t n) {
    size_ += n;
    // Large pieces (the reader's) go straight to the file; small ones are gathered first, in a
    // buffer small enough to come from the allocator's heap, not a mapping of its own.
    if (buffer_.size() + n > kGather) flush();
    if (n >= kGather) return write_all(data, n);
    if (buffer_.capacity() == 0) buffer_.reserve(kGather);
    buffer_.insert(buffer_.end(), data, data + n);
  }
  void flush() {
    write_all(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  void write_all(const char *data, size_t n) {
    size_t off = 0;
    while (off < n && !failed_) {
      const auto w = ::write(fd_, data + off, n - off);
      if (w <= 0) failed_ = true;
      else off += static_cast<size_t>(w);
    }
  }
  uint64_t size() const { return size_; }
  // Written whole and closed; false when a write or the close failed.
  bool finish() {
    flush();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed && !failed_;
  }
  void keep() { kept_ = true; }
  [[nodiscard]] const std::filesystem::path &path() const { return path_; }

private:
  static constexpr size_t kGather = 64 << 10;
  std::filesystem::path path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  // Bytes accepted so far, including those still in the buffer.
  uint64_t size_ = 0;
  bool failed_ = false;
  bool kept_ = false;
};

// Both separators count, so "C:\docs\a.txt" becomes "a.txt". Names that are blank or mean a
// directory become "file".
std::string base_name(const std::string &client_name) {
  // Only the last path component of what the client calls the file is kept, and only as a label.
  auto name = client_name;
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  auto clean = trim(name);
  if (clean.empty() || clean == "." || clean == "..") clean = "file";
  // The limit is in bytes, and the cut is made at the front so that the extension survives. The
  // loop then skips continuation bytes left at the start by a cut through a UTF-8 character.
  if (clean.size() > 255) {
    size_t from = clean.size() - 255;
    while (from < clean.size() && (static_cast<unsigned char>(clean[from]) & 0xC0) == 0x80) ++from; // whole characters
    clean = clean.substr(from);
  }
  return clean;
}

constexpr uint64_t kDrainLimit = 256ull << 20;


} // namespace

void handle_upload(App &app, const httplib::Request &req, httplib::Response &res) {
  auto *strm = GuardedServer::current_stream();
  if (!strm) throw std::runtime_error("upload outside the connection layer");
  const uint64_t max = app.opt.max_upload_bytes;
  const auto length_text = req.get_header_value("Content-Length");
  const bool chunked = req.has_header("Transfer-Encoding");
  std::optional<uint64_t> length;
  if (!chunked) {
    if (length_text.empty() || length_text.size() > 19 || length_text.find_first_not_of("0123456789") != std::string::npos) {
      strm->close_after_response();
      res.set_header("Connection", "close");
      return write_error(res, HttpError(411, "Length required."));
    }
    length = std::stoull(length_text);
  }
  BodyReader body(*strm, length);
  // Every refusal ends the connection: what is left of the body is not a next request. A body
  // left unread is drained first when small enough, so the client sees the answer, not a reset.
  const auto refuse = [&](const HttpError &e, bool drain) {
    if (drain) discard_body(body, kDrainLimit);
    strm->close_after_response();
    res.set_header("Connection", "close");
    write_error(res, e);
  };
  const bool small = !length || *length < kDrainLimit;
  const auto uid = app.authenticate(req, false);
  if (!uid) return refuse(HttpError(401, "Unauthenticated."), small);
  if (length && *length > max + (64u << 10))
    return refuse(HttpError(413, "حجم فایل بیشتر از حد مجاز است."), *length - max < kDrainLimit);
  const auto boundary = multipart_boundary(req.get_header_value("Content-Type"));
  if (!boundary) return refuse(HttpError(422, "فایل باید به صورت multipart ارسال شود."), small);

  std::map<std::string, std::string> fields;
  std::string part;
  std::optional<std::string> client_name;
  std::unique_ptr<UploadSink> sink;
  std::string storage_name;
  std::optional<HttpError> refused;
  bool too_large = false;
  MultipartHandler handler;
  handler.on_part = [&](const PartHead &head) {
    part = head.name;
    if (part != "file") return true;
    if (sink) {
      refused = HttpError(422, "فقط یک فایل در هر بارگذاری پذیرفته است.", {{"file", {"فقط یک فایل در هر بارگذاری پذیرفته است."}}});
      return false;
    }
    client_name = head.filename.value_or("");
    if (const auto bad = name_problem(*client_name)) {
      refused = HttpError(422, *bad, {{"file", {*bad}}});
      return false;
    }
    storage_name = new_storage_name();
    sink = std::make_unique<UploadSink>(app.blob_path(storage_name));
    if (!sink->ok()) refused = HttpError(500, "ذخیره فایل ممکن نشد.");
    return sink->ok();
  };
  handler.on_data = [&](const char *data, size_t n) {
    if (part == "file") {
      if (sink->size() + n > max) {
        too_large = true;
        return false;
      }
      sink->add(data, n);
      if (!sink->ok()) refused = HttpError(500, "ذخیره فایل ممکن نشد.");
      return sink->ok();
    }
    auto &value = fields[part];
    if (value.size() + n > 65536) {
      refused = HttpError(422, "مقدار یک فیلد بیش از حد بلند است.");
      return false;
    }
    value.append(data, n);
    return true;
  };
  const auto result = read_multipart(body, *boundary, handler);
  if (too_large) return refuse(HttpError(413, "حجم فایل بیشتر از حد مجاز است."), true);
  if (refused) return refuse(*refused, true);
  // A client that went away mid-body gets this one answer, if it still listens.
  if (result == MultipartResult::Cut) return refuse(HttpError(400, "ارسال فایل ناقص بود."), false);
  if (result != MultipartResult::Done) return refuse(HttpError(400, "بدنه درخواست معتبر نیست."), false);
  if (!sink) return refuse(HttpError(422, "فایلی ارسال نشد.", {{"file", {"فایلی ارسال نشد."}}}), false);
  if (!sink->finish()) return refuse(HttpError(500, "ذخیره فایل ممکن نشد."), false);

  // At most one entry per key and user; a key too long to be one of ours is not kept.
  auto upload_key = req.get_header_value("Idempotency-Key");
  if (upload_key.size() > 200) upload_key.clear();

  lock_waiting(app.db.mutex());
  std::lock_guard lock(app.db.mutex(), std::adopt_lock);
  try {
    if (!upload_key.empty()) {
      if (const auto known = app.db.one("SELECT e.* FROM upload_keys k JOIN entries e ON e.id = k.entry_id "
                                        "WHERE k.user_id = ? AND k.key = ? AND e.deleted_at IS NULL",
                                        {*uid, upload_key})) {
        write_json_text(res, 200, "{\"fileEntry\":" + entry_texts(app.db, {*known}, *uid)[0] + "}");
        return;
      }
    }
    std::optional<Row> parent;
    const auto parent_text = trim(fields["parentId"]);
    if (!parent_text.empty() && parent_text != "null" && parent_text != "0") {
      const auto pid = json_int(json(parent_text));
      if (!pid) throw HttpError(422, "پوشه مقصد معتبر نیست.", {{"parentId", {"پوشه مقصد معتبر نیست."}}});
      Access a;
      parent = entry_for(app.db, *pid, *uid, &a);
      if (parent->s("type") != "folder" || !parent->null("deleted_at")) throw HttpError(422, "مقصد باید یک پوشه باشد.");
      if (!a.can_edit()) fail(403, "اجازه بارگذاری در این پوشه را ندارید.");
    }
    const int64_t owner = parent ? parent->i("owner_id") : *uid;
    const auto owner_row = find_user(app.db, owner);
    if (space_used(app.db, owner) + static_cast<int64_t>(sink->size()) > owner_row->i("available_space"))
      throw HttpError(422, "فضای کافی برای این فایل ندارید.", {{"file", {"فضای کافی برای این فایل ندارید."}}});
    NewEntry e;
    e.owner_id = owner;
    if (parent) e.parent_id = parent->i("id");
    e.name = base_name(*client_name);
    e.extension = extension_of(e.name);
    e.mime = mime_for_extension(e.extension);
    e.type = kind_for(e.mime, e.extension);
    e.file_size = static_cast<int64_t>(sink->size());
    e.file_name = storage_name;
    // The file is whole before its row is committed, so no row names a missing file; until the
    // commit it is removed again on any failure (after a kill, the sweep at start does it).
    Transaction tx(app.db);
    const auto id = insert_entry(app.db, e);
    if (parent) touch_entry(app.db, parent->i("id"));
    if (!upload_key.empty())
      app.db.exec("INSERT OR REPLACE INTO upload_keys (user_id, key, entry_id) VALUES (?,?,?)", {*uid, upload_key, id});
    tx.commit();
    sink->keep();
    write_json_text(res, 200, "{\"fileEntry\":" + entry_texts(app.db, {*find_entry(app.db, id)}, *uid)[0] + "}");
  } catch (const HttpError &e) {
    write_error(res, e);
  }
}

} // namespace devserver
