// Uploads streamed to disk, downloads and previews streamed back with byte ranges.
#include "fixture.h"

#include <cstring>

namespace {

// Used in part_head, in the closing line and in the Content-Type header, which must all agree for
// the server to find the parts. Inside the body each delimiter has two more dashes in front, and
// the last one two behind as well.
const std::string kBoundary = "----abrinak-test-boundary-7MA4YWxkTrZu0gW";

// Builds the delimiter, the headers and the blank line of one part, so the part's content must
// follow directly. A file name makes it a file part; without one it is a plain field. The line
// break that ends the content is left to the caller.
std::string part_head(const std::string &name, const std::string &file_name = "") {
  std::string h = "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
  if (!file_name.empty()) h += "; filename=\"" + file_name + "\"\r\nContent-Type: application/octet-stream";
  return h + "\r\n\r\n";
}

// The multipart body of an upload, made piece by piece: the file part is never held whole.
struct StreamedUpload {
  // Bytes of the file part alone; length() adds the framing around it. Only this member is given
  // when the struct is made, and the other two take their defaults.
  uint64_t size;
  // The parentId part has an empty value, which asks for the top level; the first test checks that
  // the entry's parent is null.
  std::string head = part_head("parentId") + "\r\n" + part_head("uploadType") + "corvala\r\n" +
                     part_head("file", "big.bin");
  std::string tail = "\r\n--" + kBoundary + "--\r\n";
  [[nodiscard]] uint64_t length() const { return head.size() + size + tail.size(); }
  // Returns the bytes at an offset of the whole body, taken from the head, the pattern or the
  // tail. A piece never crosses from one to the next, so it can be shorter than max, and callers
  // must advance by its real size. With size 1000 and max 64, an offset 990 bytes into the file
  // part gives min(64, 10) = 10 bytes, and the next call starts on the tail.
  [[nodiscard]] std::string piece(uint64_t offset, size_t max) const {
    if (offset < head.size()) return head.substr(offset, max);
    if (offset < head.size() + size)
      return pattern(offset - head.size(), static_cast<size_t>(std::min<uint64_t>(max, head.size() + size - offset)));
    return tail.substr(offset - head.size() - size, max);
  }
  // Sends at most 256 KiB per call. The client calls again from the offset reached until the
  // announced length is sent, so a short piece does no harm.
  bool write(uint64_t offset, size_t length, httplib::DataSink &sink) const {
    const auto p = piece(offset, std::min<size_t>(length, 256 << 10));
    return sink.write(p.data(), p.size());
  }
};

// Tells a missing answer from a refusal before touching the reply, so the failure message names
// the status and body only when there are any.
json entry_of(const httplib::Result &r) {
  if (!r || r->status != 200) throw CheckFailed("upload failed: " + (r ? std::to_string(r->status) + " " + r->body : std::string("no answer")));
  return json::parse(r->body)["fileEntry"];
}

// Streams a download and checks it against the pattern; returns the bytes seen.
uint64_t fetch_and_check(httplib::Client &c, const std::string &path, const httplib::Headers &h, uint64_t start,
                         bool &matches, int &status) {
  // Counts the bytes received so far and so gives the place of the next chunk: its first byte is
  // pattern byte start + seen.
  uint64_t seen = 0;
  matches = true;
  std::vector<char> expected;
  // The status is noted when the headers arrive, before any content. If the transfer then breaks
  // off there is no result, and the status is replaced by -1 below, even after a 200.
  const auto r = c.Get(
      path, h, [&](const httplib::Response &res) { status = res.status; return true; },
      [&](const char *data, size_t n) {
        expected.resize(n);
        // Makes only the expected bytes for this chunk, so a large download is compared without
        // holding it in the test's memory.
        pattern_fill(start + seen, expected.data(), n);
        if (std::memcmp(expected.data(), data, n) != 0) matches = false;
        seen += n;
        // Goes on after a mismatch too, so that the returned count covers the whole transfer.
        return true;
      });
  if (!r) status = -1;
  return seen;
}

} // namespace

// Sends 200 MiB up and down again while the server's peak memory must stay under 64 MiB. A server
// holding the whole body would pass that bound. A peak does not fall again, so one reading
// afterwards covers the entire transfer.
SERVER_TEST(upload_stream, a_200_mib_upload_does_not_grow_memory) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const StreamedUpload up{200ull << 20};
  auto c = s.client();
  const auto before = s.peak_rss_kib();
  // This form of Post announces the full length in advance, so length() must match exactly what
  // the pieces add up to.
  const auto entry = entry_of(c.Post(
      api("/uploads"), bearer(token), static_cast<size_t>(up.length()),
      [&](size_t offset, size_t length, httplib::DataSink &sink) { return up.write(offset, length, sink); },
      "multipart/form-data; boundary=" + kBoundary));
  const auto peak = s.peak_rss_kib();
  std::cerr << "  server peak RSS " << before << " KiB before, " << peak << " KiB after the upload\n";
  // The readings are in KiB, so 64 * 1024 is 64 MiB. A peak of 0 fails as well, so a missing
  // reading can't pass for a low one. Where bounds are not checked, the figures are only printed.
  CHECK(!kMemoryBoundsChecked || (peak > 0 && peak < 64 * 1024));
  CHECK_EQ(entry["file_size"].get<uint64_t>(), up.size);
  CHECK_EQ(entry["name"], "big.bin");
  CHECK_EQ(entry["parent_id"], nullptr);
  bool matches = false;
  int status = 0;
  const auto seen = fetch_and_check(c, api("/file-entries/download/" + entry["hash"].get<std::string>()), bearer(token),
                                    0, matches, status);
  CHECK_EQ(status, 200);
  CHECK_EQ(seen, up.size);
  CHECK(matches);
  // The peak now includes the download, so streaming back is held to the same bound.
  CHECK(!kMemoryBoundsChecked || s.peak_rss_kib() < 64 * 1024);
}

// The limit is 1048576 bytes, 1 MiB, and the refused uploads carry 2 MiB.
SERVER_TEST(upload_stream, uploads_above_the_limit_answer_413) {
  TestServer s({"--max-upload-bytes", "1048576"});
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  auto c = s.client();
  const auto multipart = "multipart/form-data; boundary=" + kBoundary;
  // Refused from its announced length, and while streaming when no length is announced.
  const StreamedUpload big{2ull << 20};
  const auto by_length = c.Post(
      api("/uploads"), bearer(token), static_cast<size_t>(big.length()),
      [&](size_t offset, size_t length, httplib::DataSink &sink) { return big.write(offset, length, sink); }, multipart);
  REQUIRE(by_length);
  CHECK_EQ(by_length->status, 413);
  // Without an announced length the test keeps its own position in the body. It adds the size of
  // each piece, as pieces come out short where head, file and tail meet.
  uint64_t offset = 0;
  auto c2 = s.client();
  const auto chunked = c2.Post(
      api("/uploads"), bearer(token),
      [&](size_t, httplib::DataSink &sink) {
        if (offset >= big.length()) {
          // Marks the end of the chunked body; without it the client would go on asking for more.
          sink.done();
          return true;
        }
        const auto p = big.piece(offset, 64 << 10);
        offset += p.size();
        return sink.write(p.data(), p.size());
      },
      multipart);
  // The refusal comes while the body is still being sent, and it must reach the client as an
  // answer rather than a broken connection.
  REQUIRE(chunked);
  CHECK_EQ(chunked->status, 413);
  // At the limit it is accepted, and the refused ones left nothing behind.
  const auto fits = s.upload(token, "fits.bin", pattern(0, 1048576));
  CHECK_EQ(fits["file_size"], 1048576);
  // Both refused uploads were named big.bin, so a hit here would be an entry left over from one of
  // them.
  const auto listing = s.get(api("/drive/file-entries?query=big.bin"), token);
  CHECK_EQ(listing.body["total"], 0);
}

SERVER_TEST(upload_stream, uploads_land_in_the_given_folder_only_when_allowed) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto folder = s.post(api("/folders"), {{"name", "Inbox"}}, token).body["folder"];
  const auto id = std::to_string(folder["id"].get<int64_t>());
  // Only the last component of the client's path may survive: "../../etc/evil name.txt" becomes
  // "evil name.txt", with its inner space kept.
  const auto e = s.upload(token, "../../etc/evil name.txt", "hello", id);
  CHECK_EQ(e["parent_id"], folder["id"]);
  CHECK_EQ(e["name"], "evil name.txt");
  CHECK_EQ(e["mime"], "text/plain");
  // Stored under a generated name, never the client's.
  CHECK(e["file_name"].get<std::string>().find("evil") == std::string::npos);
  const auto other = s.new_account("up@abrinak.test", "09350000030").first;
  auto c = s.client();
  // Each item holds a name, content, file name and content type; an empty file name makes parentId
  // a plain field.
  httplib::MultipartFormDataItems items = {{"parentId", id, "", ""}, {"file", "x", "x.txt", "application/octet-stream"}};
  // Another account's folder answers 404, as if it did not exist. The same request with no token
  // at all gets 401.
  CHECK_EQ(c.Post(api("/uploads"), bearer(other), items)->status, 404);
  CHECK_EQ(c.Post(api("/uploads"), items)->status, 401);
}

// The server cuts the transfer after 1000000 of 3145728 bytes, and the client asks for the
// remaining 2145728 by range.
SERVER_TEST(download_range, a_dropped_download_resumes_with_a_range) {
  const uint64_t size = 3ull << 20;
  TestServer s({"--drop-after-bytes", "1000000"});
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto entry = s.upload(token, "resume.bin", pattern(0, size));
  // The token travels in the address, so the requests below need no authorization header.
  const auto path = api("/file-entries/download/" + entry["hash"].get<std::string>() + "?accessToken=" + token);
  auto c = s.client();
  bool matches = false;
  int status = 0;
  // The first transfer of the file breaks off part-way.
  const auto got = fetch_and_check(c, path, {}, 0, matches, status);
  CHECK_EQ(got, 1000000u);
  CHECK(matches);
  // The rest comes as 206 with the range it covers.
  std::string content_range, length;
  auto c2 = s.client();
  uint64_t rest = 0;
  bool rest_ok = true;
  const auto r = c2.Get(
      path, {{"Range", "bytes=" + std::to_string(got) + "-"}},
      [&](const httplib::Response &res) {
        status = res.status;
        content_range = res.get_header_value("Content-Range");
        length = res.get_header_value("Content-Length");
        return true;
      },
      [&](const char *data, size_t n) {
        // Compares by position in the whole file, so a reply that started again from byte 0 would
        // fail even with the right length.
        if (pattern(got + rest, n) != std::string(data, n)) rest_ok = false;
        rest += n;
        return true;
      });
  REQUIRE(r);
  CHECK_EQ(status, 206);
  // The last position is inclusive, hence size - 1: "bytes 1000000-3145727/3145728".
  // Content-Length covers only this part, 2145728.
  CHECK_EQ(content_range, "bytes " + std::to_string(got) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
  CHECK_EQ(length, std::to_string(size - got));
  CHECK_EQ(got + rest, size);
  CHECK(rest_ok);
  // Only once per file: a new full download goes through.
  auto c3 = s.client();
  CHECK_EQ(fetch_and_check(c3, path, {}, 0, matches, status), size);
  CHECK(matches);
}

SERVER_TEST(download_range, ranges_headers_previews_and_zips) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto data = pattern(0, 5000);
  const auto a = s.upload(token, "a.bin", data);
  const auto b = s.upload(token, "b.txt", "second file");
  const auto path = api("/file-entries/download/" + a["hash"].get<std::string>());
  auto c = s.client();
  const auto full = c.Get(path, bearer(token));
  CHECK_EQ(full->status, 200);
  CHECK_EQ(full->get_header_value("Accept-Ranges"), "bytes");
  CHECK_EQ(full->get_header_value("Content-Length"), "5000");
  CHECK(full->body == data);
  struct Case {
    std::string range;
    int status;
    std::string content_range;
    std::string body;
  };
  for (const auto &k : std::vector<Case>{{"bytes=0-99", 206, "bytes 0-99/5000", data.substr(0, 100)},
                                         {"bytes=4990-", 206, "bytes 4990-4999/5000", data.substr(4990)},
                                         {"bytes=-10", 206, "bytes 4990-4999/5000", data.substr(4990)},
                                         {"bytes=5000-", 416, "bytes */5000", ""},
                                         {"bytes=9000-9100", 416, "bytes */5000", ""}}) {
    // Fresh headers for each case, as emplace adds a Range beside an existing one instead of
    // replacing it.
    auto h = bearer(token);
    h.emplace("Range", k.range);
    const auto r = c.Get(path, h);
    CHECK_EQ(r->status, k.status);
    CHECK_EQ(r->get_header_value("Content-Range"), k.content_range);
    CHECK(r->body == k.body);
  }
  // The preview address the app builds from "url": "secure/" becomes "api/v1/", the token a query parameter.
  const auto url = a["url"].get<std::string>();
  // The prefix is seven characters long, which substr(7) below cuts off without looking.
  REQUIRE(url.rfind("secure/", 0) == 0);
  const auto preview = c.Get("/api/v1/" + url.substr(7) + "?accessToken=" + token + "&thumbnail=true");
  CHECK_EQ(preview->status, 200);
  // This file comes back whole even though a thumbnail was asked for.
  CHECK(preview->body == data);
  CHECK(preview->get_header_value("Content-Disposition").rfind("inline", 0) == 0);
  // Several hashes give one zip holding both files.
  const auto zip = c.Get(api("/file-entries/download/" + a["hash"].get<std::string>() + "," +
                             b["hash"].get<std::string>() + "?accessToken=" + token));
  REQUIRE(zip->status == 200);
  CHECK_EQ(zip->get_header_value("Content-Type"), "application/zip");
  const auto &z = zip->body;
  // Keeps the subtraction below from wrapping around on a short body.
  REQUIRE(z.size() > 22);
  CHECK(z.compare(0, 4, "PK\x03\x04") == 0);
  // An archive without a comment ends in a 22-byte record. Its bytes 10 and 11 hold the total
  // number of entries, low byte first, so for two files byte 10 is 2.
  const auto eocd = z.substr(z.size() - 22);
  CHECK(eocd.compare(0, 4, "PK\x05\x06") == 0);
  CHECK_EQ(static_cast<int>(static_cast<unsigned char>(eocd[10])), 2);
  // The text is found as it stands, so this entry is stored without compression.
  CHECK(z.find("second file") != std::string::npos);
  // Someone else's file is not found, with a token or without one.
  const auto other = s.new_account("dl@abrinak.test", "09350000031").first;
  CHECK_EQ(c.Get(path, bearer(other))->status, 404);
  CHECK_EQ(c.Get(path)->status, 401);
}

// Names every file system can hold: an archive unpacked on Windows must not reach a
// drive ("C:"), hold what Windows refuses in a name, or open a device ("NUL").
static std::vector<std::string> zip_names(const std::string &z) {
  std::vector<std::string> names;
  // Each entry starts with a signature and 30 fixed bytes, followed by its name. The scan looks
  // for the signature alone, so it suits archives whose contents don't contain those four bytes.
  // The size check keeps the reads inside the buffer.
  for (size_t at = z.find("PK\x03\x04"); at != std::string::npos && at + 30 <= z.size(); at = z.find("PK\x03\x04", at + 4)) {
    // The name's length is two bytes, low byte first: 0x0F 0x00 gives 15, the length of
    // "C_/a_b_____.txt". The casts keep bytes from 0x80 up from turning negative.
    const auto len = static_cast<unsigned char>(z[at + 26]) | (static_cast<unsigned char>(z[at + 27]) << 8);
    names.push_back(z.substr(at + 30, len));
  }
  return names;
}

SERVER_TEST(download_range, zip_entry_names_hold_on_every_file_system) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto folder = s.post(api("/folders"), {{"name", "C:"}}, token).body["folder"];
  const auto inside = s.upload(token, "x.txt", "inside", std::to_string(folder["id"].get<int64_t>()));
  // Stops the test if the rename is refused, since the archive would otherwise be checked with the
  // old name.
  const auto rename = [&](const json &e, const std::string &name) {
    const auto r = s.send("PUT", api("/file-entries/" + std::to_string(e["id"].get<int64_t>())), {{"name", name}}, token);
    REQUIRE(r.status == 200);
  };
  rename(inside, "a<b>|?*\".txt");
  const auto device = s.upload(token, "nul.txt", "device");
  const auto trailing = s.upload(token, "trailing.txt", "dots");
  rename(trailing, "trail. .");
  auto c = s.client();
  const auto zip = c.Get(api("/file-entries/download/" + folder["hash"].get<std::string>() + "," +
                             device["hash"].get<std::string>() + "," + trailing["hash"].get<std::string>() +
                             "?accessToken=" + token));
  REQUIRE(zip->status == 200);
  const auto names = zip_names(zip->body);
  // The colon and each of < > | ? * " become one underscore, and a folder's entry ends in a slash.
  // "nul.txt" gets an underscore in front, because Windows reserves the device name even with an
  // extension. "trail. ." loses its closing dots and spaces. The order is that of the hashes in
  // the request, with the folder's content right after it.
  const std::vector<std::string> expected{"C_/", "C_/a_b_____.txt", "_nul.txt", "trail"};
  CHECK(names == expected);
}
