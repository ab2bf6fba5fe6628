// Command-line settings of the server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

struct Options {
  std::string data_dir;
  std::string host = "127.0.0.1";
  int port = 8765;
  std::string port_file;
  std::optional<std::string> otp_code;
  std::string demo_email = "demo@abrinak.test";
  std::string demo_password = "demo-pass-1234";
  std::string demo_mobile = "09121234567";
  uint64_t max_upload_bytes = 10ull * 1024 * 1024 * 1024;
  std::string account_site_dir;
  bool require_email_verification = false;
  // Testing aid: downloads close the connection after this many body bytes, once per file.
  std::optional<uint64_t> drop_after_bytes;
  // Testing aid: the demo account gets a folder "bench-listing" of this many empty sub-folders.
  uint64_t seed_folder_entries = 0;
  // Publishes this version in the account website's /update.json, with the Debian package
  // update_package (./dev run names the one ./dev package built), else a generated test installer.
  std::optional<std::string> publish_update;
  std::string update_package;
  std::vector<std::string> update_notes;
  bool update_required = false;
  int threads = 256; // one per open connection: idle ones are closed after a few seconds
};

// Parses argv; prints help or an error and exits on bad input.
Options parse_options(int argc, char **argv);

} // namespace devserver
