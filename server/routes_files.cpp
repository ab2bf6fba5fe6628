// Uploads (multipart, streamed to disk), downloads and previews (streamed from disk).
#include "crypto.h"
#include "files.h"
#include "store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <cctype>
#include <set>
#include <string_view>

namespace devserver {

namespace {

// Serves stored files and generated zip archives over HTTP, and passes uploads to their handler.
// The two GET routes look up entries and check access under the database mutex, then release it
// before the answer is prepared; serve_entries sends a lone file to serve_file and everything else
// through zip_items to serve_zip. serve_file settles the cache validators first, then the ranges,
// and only then installs a provider that reads from one open descriptor. Both kinds of provider
// run after the handler has returned, so the open file or archive behind them is held by a
// shared_ptr in the lambda.
constexpr size_t kChunk = 1 << 20;

// Sends two forms of the name: a quoted ASCII one, and filename* with percent-encoded UTF-8, which
// newer clients prefer. A Persian name ending in .pdf gives filename="download.pdf" plus the
// encoded original.
std::string content_disposition(const std::string &name, bool attachment) {
  // Old clients read only the plain form: a name that is not plain ASCII falls back to a generic one.
  bool plain = true;
  // Quotes and backslashes count as not plain because they would end or escape the quoted string,
  // and control bytes do not belong in a header line.
  for (unsigned char ch : name) plain = plain && ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\';
  const auto ext = extension_of(name);
  const std::string ascii = plain ? name : "download" + (ext.empty() ? std::string() : "." + ext);
  return std::string(attachment ? "attachment" : "inline") + "; filename=\"" + ascii +
         "\"; filename*=UTF-8''" + url_encode(name);
}

// Joins size and modification time in nanoseconds, both in hex, so a 255-byte file has a tag
// starting with "ff-. The quotes are part of the value, because the callers compare whole header
// strings.
std::string file_etag(const struct stat &st) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                    static_cast<unsigned long long>(st.st_mtim.tv_nsec));
  return buf;
}

std::string http_date(time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  // strftime takes %a and %b from the process locale. HTTP dates need the English names, which the
  // default "C" locale gives.
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

std::optional<time_t> parse_http_date(const std::string &text) {
  if (text.size() > 64) return std::nullopt;
  std::tm tm{};
  const char *end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  // strptime stops after the pattern, so text left over must be refused here.
  if (!end || *end != '\0') return std::nullopt;
  // timegm reads the fields as UTC; mktime would shift them by the server's time zone.
  return timegm(&tm);
}

// If-None-Match wins over If-Modified-Since, as HTTP asks.
bool not_modified(const httplib::Request &req, const std::string &etag, time_t mtime) {
  if (req.has_header("If-None-Match")) {
    for (auto tag : split(req.get_header_value("If-None-Match"), ',')) {
      tag = trim(tag);
      // This header asks for a weak comparison, so W/"ff-1" has to match "ff-1".
      if (starts_with(tag, "W/")) tag = tag.substr(2);
      if (tag == "*" || tag == etag) return true;
    }
    return false;
  }
  if (!req.has_header("If-Modified-Since")) return false;
  const auto since = parse_http_date(trim(req.get_header_value("If-Modified-Since")));
  // Both sides are whole seconds, and an equal time counts as unchanged. A date that did not parse
  // leads to a full answer.
  return since && mtime <= *since;
}

// State of one response, shared by the provider calls. The destructor closes the descriptor when
// the last shared_ptr goes, which also covers the early returns in serve_file.
struct OpenFile {
  int fd = -1;
  std::unique_ptr<char[]> buffer; // not zeroed: only what pread fills is touched
  size_t capacity = 0;
  // Counts bytes written in this response, not the position in the file: a download resumed at 5
  // MB starts at 0.
  uint64_t sent = 0;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

} // namespace

// Size, validators and data all come from the same descriptor, so a file replaced by rename during
// a download does not mix old and new content.
void serve_file(App &app, const httplib::Request &req, httplib::Response &res, const ServedFile &f) {
  auto file = std::make_shared<OpenFile>();
  file->fd = ::open(f.disk_path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (file->fd < 0 || fstat(file->fd, &st) != 0) return write_error(res, HttpError(404, "فایل پیدا نشد."));
  const auto size = static_cast<uint64_t>(st.st_size);
  res.set_header("Accept-Ranges", "bytes");
  res.set_header("Content-Disposition", content_disposition(f.name, f.attachment));
  // Validators let a client's cache ask "still the same?" and get a 304 with no body.
  const auto etag = file_etag(st);
  const auto last_modified = http_date(st.st_mtim.tv_sec);
  res.set_header("ETag", etag);
  res.set_header("Last-Modified", last_modified);
  res.set_header("Cache-Control", "private, max-age=" + std::to_string(f.max_age));
  if (not_modified(req, etag, st.st_mtim.tv_sec)) {
    // The library looks at the request's ranges when it writes the answer, so they are cleared to
    // keep the 304 from being handled as a partial response.
    const_cast<httplib::Request &>(req).ranges.clear();
    res.status = 304;
    return;
  }
  // A resumed download whose file changed meanwhile gets the whole new file, not a piece of it.
  if (!req.ranges.empty() && req.has_header("If-Range")) {
    const auto v = trim(req.get_header_value("If-Range"));
    if (v != etag && v != last_modified) const_cast<httplib::Request &>(req).ranges.clear();
  }
  // Ranges are settled here, not left to the library: several become the first one (a valid
  // answer to a multi-range request), an end past the file is cut to the file.
  auto &ranges = const_cast<httplib::Ranges &>(req.ranges); // the request is ours until the answer is written
  if (!ranges.empty()) {
    // A missing side is -1: "500-" arrives as (500, -1) and "-200" as (-1, 200). The pair is
    // copied, so clearing the list on the next line does not affect it.
    auto [first, last] = ranges.front();
    ranges.clear();
    if (first < 0) { // "-N": the last N bytes
      // With 1000 bytes, "-200" becomes 800-999 and "-5000" becomes 0-999. "-0" gives first =
      // 1000, which is refused below.
      first = last >= 0 && static_cast<uint64_t>(last) < size ? static_cast<ssize_t>(size) - last : 0;
      last = static_cast<ssize_t>(size) - 1;
    } else if (last < 0 || static_cast<uint64_t>(last) >= size) {
      last = static_cast<ssize_t>(size) - 1;
    }
    // first is not negative by now, so the cast is sound. Any range on an empty file ends here.
    const bool unsatisfiable = size == 0 || static_cast<uint64_t>(first) >= size || last < first;
    if (unsatisfiable) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      return;
    }
    ranges.emplace_back(first, last);
    res.status = 206;
  }
  // Only reached without a range, as an empty file with one was answered with 416 above.
  if (size == 0) {
    res.status = 200;
    res.set_content("", f.mime);
    return;
  }
  ::posix_fadvise(file->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  file->buffer.reset(new char[kChunk]);
  file->capacity = kChunk;
  // Copied because f is a reference that may be gone when the provider runs. App is captured as a
  // plain pointer, so it must outlive the responses.
  const std::string drop_key = f.drop_key;
  const auto drop_after = app.opt.drop_after_bytes;
  App *owner = &app;
  // The library answers a single range with 206 and Content-Range, asking only for that part.
  const bool text = f.mime.rfind("text/", 0) == 0 && f.mime.find("charset") == std::string::npos;
  res.set_content_provider(
      size, text ? f.mime + "; charset=utf-8" : f.mime, [file, drop_key, drop_after, owner](size_t offset, size_t length, httplib::DataSink &sink) {
        // Sends at most one buffer per call; the library calls again with a higher offset until
        // the length is done, so a short read is fine.
        size_t want = std::min(length, file->capacity);
        bool drop_now = false;
        // take_drop comes last, so it is asked only when this chunk would cross the limit. With a
        // limit of 1,500,000 the first 1,048,576 bytes go out whole, the next chunk is cut to
        // 451,424, and the transfer is then ended by returning false.
        if (drop_after && !drop_key.empty() && file->sent + want > *drop_after && owner->take_drop(drop_key)) {
          want = static_cast<size_t>(*drop_after - std::min<uint64_t>(file->sent, *drop_after));
          drop_now = true;
        }
        if (want > 0) {
          const auto n = ::pread(file->fd, file->buffer.get(), want, static_cast<off_t>(offset));
          // Zero means the file is now shorter than the announced length. Giving up here avoids
          // asking for the same offset again and again.
          if (n <= 0) return false;
          if (!sink.write(file->buffer.get(), static_cast<size_t>(n))) return false;
          file->sent += static_cast<uint64_t>(n);
        }
        return !drop_now;
      });
}

void serve_zip(const httplib::Request &req, httplib::Response &res, std::vector<ZipStream::Item> items, const std::string &name) {
  if (!ZipStream::fits(items)) return write_error(res, HttpError(422, "حجم این مجموعه برای دانلود یکجا زیاد است."));
  auto zip = std::make_shared<ZipStream>(std::move(items));
  res.status = 200; // ranges do not apply to a generated archive
  const_cast<httplib::Request &>(req).ranges.clear();
  res.set_header("Content-Disposition", content_disposition(name, true));
  res.set_chunked_content_provider("application/zip",
                                   [zip](size_t, httplib::DataSink &sink) { return zip->next(sink); });
}

// One name of an archive path as every file system can hold it, so that unpacking
// makes the file it names and nothing else: "C:evil.txt" (a drive on Windows),
// "..\\x" (a separator there) or "CON" (a device) must not reach a file system as such.
static std::string zip_component(const std::string &name) {
  std::string out;
  for (const char c : name) out += std::string_view("<>:\"/\\|?*").find(c) == std::string_view::npos ? c : '_';
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.empty()) return "_";
  std::string base = out.substr(0, out.find('.'));
  for (auto &ch : base) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  static const std::set<std::string> devices{"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                             "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                             "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  return devices.count(base) ? "_" + out : out;
}

std::vector<ZipStream::Item> zip_items(App &app, const std::vector<Row> &entries) {
  std::vector<ZipStream::Item> items;
  std::map<std::string, int> used;
  const auto unique = [&](const std::string &name) {
    auto n = name;
    const auto dot = name.rfind('.');
    const auto stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const auto ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int k = 1; used.count(n); ++k) n = stem + " (" + std::to_string(k) + ")" + ext;
    used[n] = 1;
    return n;
  };
  for (const auto &e : entries) {
    if (e.s("type") != "folder") {
      items.push_back({unique(zip_component(e.s("name"))), app.blob_path(e.s("file_name")).string(),
                       static_cast<uint64_t>(e.i("file_size"))});
      continue;
    }
    const auto top = unique(zip_component(e.s("name")));
    items.push_back({top + "/", "", 0});
    std::map<int64_t, std::string> prefix{{e.i("id"), top + "/"}};
    for (const auto &child : subtree(app.db, e)) {
      if (!child.null("deleted_at")) continue;
      const auto p = prefix.find(child.i("parent_id"));
      if (p == prefix.end()) continue;
      const auto name = p->second + zip_component(child.s("name"));
      if (child.s("type") == "folder") {
        prefix[child.i("id")] = name + "/";
        items.push_back({name + "/", "", 0});
      } else {
        items.push_back({name, app.blob_path(child.s("file_name")).string(), static_cast<uint64_t>(child.i("file_size"))});
      }
    }
  }
  return items;
}

void serve_entries(App &app, const httplib::Request &req, httplib::Response &res, const std::vector<Row> &entries,
                   bool attachment) {
  if (entries.size() == 1 && entries.front().s("type") != "folder") {
    const auto &e = entries.front();
    return serve_file(app, req, res,
                      {app.blob_path(e.s("file_name")), e.s("mime"), e.s("name"), attachment, e.s("file_name")});
  }
  std::vector<ZipStream::Item> items;
  {
    Db::ReadScope reading(app.db);
    items = zip_items(app, entries);
  }
  serve_zip(req, res, std::move(items), entries.size() == 1 ? entries.front().s("name") + ".zip" : "download.zip");
}

void register_file_routes(App &app, httplib::Server &srv) {
  srv.Post(R"(/api/[^/]+/uploads)",
           [&app](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &) {
             try {
               handle_upload(app, req, res);
             } catch (const std::exception &e) {
               app.log(std::string("error: upload: ") + e.what());
               write_error(res, HttpError(500, "Server error."));
             }
           });
  app.raw("GET", R"(file-entries/download/([^/]+))", [&app](Ctx &c) {
    const auto uid = c.user();
    std::vector<Row> entries;
    {
      // Read on a read connection: a download never waits for a writer.
      Db::ReadScope reading(app.db);
      for (const auto &hash : split(c.m[1].str(), ',')) {
        const auto row = find_entry_by_hash(app.db, trim(hash));
        if (!row) fail(404, "فایل پیدا نشد.");
        const auto a = access_of(app.db, *row, uid);
        if (!a.any()) fail(404, "فایل پیدا نشد.");
        if (!a.can_download()) fail(403, "اجازه دانلود این فایل را ندارید.");
        entries.push_back(*row);
      }
    }
    serve_entries(app, c.req, c.res, entries, true);
  });
  // The preview address of an entry; "thumbnail=true" is accepted and gets the image itself.
  app.raw("GET", R"(file-entries/(\d+))", [&app](Ctx &c) {
    const auto uid = c.user();
    Row entry = [&] {
      Db::ReadScope reading(app.db);
      return entry_for(app.db, c.id_at(1), uid);
    }();
    if (entry.s("type") == "folder") fail(422, "پوشه پیش نمایش ندارد.");
    serve_file(app, c.req, c.res,
               {app.blob_path(entry.s("file_name")), entry.s("mime"), entry.s("name"), false, entry.s("file_name"),
                kPreviewMaxAge});
  });
}

} // namespace devserver
