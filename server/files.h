// File content over HTTP: streamed from disk with byte ranges, or several entries as one zip.
#pragma once

#include "app.h"
#include "zip_stream.h"

namespace devserver {

struct ServedFile {
  std::filesystem::path disk_path;
  std::string mime;
  std::string name;        // offered to the browser as the file name
  bool attachment = true;  // download rather than show
  std::string drop_key;    // non-empty: subject to --drop-after-bytes
  int max_age = 0;         // seconds a client may use its cached copy without asking again
};

// Seconds a preview or thumbnail stays fresh in a client's cache; stored content never changes
// under its id, and after this time the validators make a second look cost a 304.
constexpr int kPreviewMaxAge = 24 * 3600;

// POST /api/<version>/uploads: reads the body itself, in large pieces, from the connection.
void handle_upload(App &app, const httplib::Request &req, httplib::Response &res);

void serve_file(App &app, const httplib::Request &req, httplib::Response &res, const ServedFile &f);
void serve_zip(const httplib::Request &req, httplib::Response &res, std::vector<ZipStream::Item> items, const std::string &name);
// The archive contents of entries: files as they are, folders with everything not in the trash.
std::vector<ZipStream::Item> zip_items(App &app, const std::vector<Row> &entries);
// Serves one entry: a file itself, a folder as a zip.
void serve_entries(App &app, const httplib::Request &req, httplib::Response &res, const std::vector<Row> &entries,
                   bool attachment);

} // namespace devserver
