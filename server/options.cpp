/*
 * Turns the command line into an Options value: it starts from the defaults in the struct and lets
 * each argument overwrite its field, in argv order. A repeated option therefore keeps its last
 * value, except for release notes, which add up. Checks on a single value run as it is read, while
 * rules that tie options together wait until the loop is over, so the order of options on the
 * command line doesn't matter. A failed check prints the reason with the help text and ends the
 * process, so the lines after it can rely on the value.
 */
#include "options.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace devserver {

namespace {

// The stream is a parameter because requested help goes to standard output and help after an error
// to standard error. The defaults are plain text here, not read from Options, so a default changed
// in the struct has to be changed here too.
void usage(std::ostream &out) {
  out << "Usage: abrinak-devserver --data DIR [options]\n"
         "\n"
         "Local backend of the Abrinak drive client: the REST API under /api/<version>/,\n"
         "the public pages of shareable links under /drive/s/<hash>, and an account website.\n"
         "\n"
         "Options:\n"
         "  --data DIR                   data folder (database and stored files); created if missing\n"
         "  --host HOST                  address to listen on (default 127.0.0.1)\n"
         "  --port N                     port to listen on; 0 picks a free one (default 8765)\n"
         "  --port-file PATH             write the port number to PATH once listening\n"
         "  --otp-code CODE              fixed one-time code (otherwise random codes are printed here)\n"
         "  --demo-email E               demo account e-mail (default demo@abrinak.test)\n"
         "  --demo-password P            demo account password (default demo-pass-1234)\n"
         "  --demo-mobile M              demo account mobile number (default 09121234567)\n"
         "  --max-upload-bytes N         uploads above N bytes answer 413 (default 10 GiB)\n"
         "  --account-site-dir DIR       files of the account website (/update.json, installers, /pricing/)\n"
         "  --publish-update VERSION     /update.json offers VERSION for \"linux\" with the package of\n"
         "                               --update-package, else with a generated test installer (without it,\n"
         "                               and without DIR/update.json, it offers the app's own version: up to date)\n"
         "  --update-package PATH        with --publish-update: the Debian package to publish (./dev run names\n"
         "                               the one ./dev package built)\n"
         "  --update-notes TEXT          with --publish-update: one release note (repeat for more)\n"
         "  --required                   with --publish-update: the version must be installed\n"
         "  --require-email-verification new accounts must confirm their e-mail before signing in\n"
         "  --threads N                  connections served at once (default 256)\n"
         "\n"
         "Testing aids:\n"
         "  --drop-after-bytes N         downloads close the connection after N body bytes, once per file\n"
         "  --seed-folder N              the demo account gets a folder \"bench-listing\" of N empty sub-folders\n"
         "                               (made once, in one transaction)\n"
         "  --help                       this text\n";
}

// Being noreturn, it lets callers go on without an else or a return. The exit status is 2, so a
// script can tell a bad command line from --help, which exits with 0.
[[noreturn]] void bad(const std::string &msg) {
  std::cerr << "abrinak-devserver: " << msg << "\n\n";
  usage(std::cerr);
  std::exit(2);
}

uint64_t parse_u64(const std::string &opt, const std::string &v) {
  // The digits are checked first because stoull alone is too lenient: it would read "12x" as 12
  // and wrap "-1" to a huge number. The empty string needs its own test, since find_first_not_of
  // finds nothing wrong in it.
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) bad(opt + " needs a non-negative integer");
  return std::stoull(v);
}

} // namespace

Options parse_options(int argc, char **argv) {
  Options o;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    // Captures k by reference and moves it on, so that the loop steps over the value: with
    // "--port" at argv[1], it returns argv[2] and the loop goes on at argv[3]. Call it once per
    // option. The next argument is taken as it stands, even when it begins with "--".
    const auto value = [&]() -> std::string {
      if (k + 1 >= argc) bad(a + " needs a value");
      return argv[++k];
    };
    if (a == "--help" || a == "-h") {
      usage(std::cout);
      std::exit(0);
    } else if (a == "--data") {
      o.data_dir = value();
    } else if (a == "--host") {
      o.host = value();
    } else if (a == "--port") {
      const auto p = parse_u64(a, value());
      // Compared while still 64 bits wide, so that a large number can't shrink into the valid
      // range in the cast to int. 0 passes on purpose: it asks for a free port.
      if (p > 65535) bad("--port out of range");
      o.port = static_cast<int>(p);
    } else if (a == "--port-file") {
      o.port_file = value();
    } else if (a == "--otp-code") {
      o.otp_code = value();
      if (o.otp_code->empty() || o.otp_code->find_first_not_of("0123456789") != std::string::npos)
        bad("--otp-code must be digits");
    } else if (a == "--demo-email") {
      o.demo_email = value();
    } else if (a == "--demo-password") {
      o.demo_password = value();
    } else if (a == "--demo-mobile") {
      o.demo_mobile = value();
    } else if (a == "--max-upload-bytes") {
      o.max_upload_bytes = parse_u64(a, value());
    } else if (a == "--account-site-dir") {
      o.account_site_dir = value();
    } else if (a == "--publish-update") {
      o.publish_update = value();
      // It names the installer file and goes into a shell script: letters, digits, ".", "+", "-" only.
      const auto &v = *o.publish_update;
      // The empty test must come first, because front() needs at least one character. "1.2.0"
      // passes, while ".5" and "-1" are refused for their first character.
      if (v.empty() || v.size() > 32 || v.front() == '.' || v.front() == '-' ||
          v.find_first_not_of("0123456789.+-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
        bad("--publish-update needs a version such as 1.2.0");
    } else if (a == "--update-package") {
      o.update_package = value();
      // With an error code, is_regular_file answers false for a path it can't examine instead of
      // throwing, so that case ends in the same message. The size test must precede compare(): it
      // keeps size() - 4 from wrapping below zero and asks for at least one character before
      // ".deb".
      std::error_code ec;
      if (!std::filesystem::is_regular_file(o.update_package, ec) || o.update_package.size() < 5 ||
          o.update_package.compare(o.update_package.size() - 4, 4, ".deb") != 0)
        bad("--update-package needs a .deb file");
    } else if (a == "--update-notes") {
      o.update_notes.push_back(value());
    } else if (a == "--required") {
      o.update_required = true;
    } else if (a == "--require-email-verification") {
      o.require_email_verification = true;
    } else if (a == "--drop-after-bytes") {
      o.drop_after_bytes = parse_u64(a, value());
    } else if (a == "--seed-folder") {
      o.seed_folder_entries = parse_u64(a, value());
      if (o.seed_folder_entries > 10'000'000) bad("--seed-folder is at most 10000000");
    } else if (a == "--threads") {
      o.threads = static_cast<int>(parse_u64(a, value()));
      // 0 and 1 are raised to 2 without an error.
      if (o.threads < 2) o.threads = 2;
    } else {
      bad("unknown option " + a);
    }
  }
  // An empty string stands for "not given", so an explicit empty --data value is refused as well.
  if (o.data_dir.empty()) bad("--data DIR is required");
  if (!o.publish_update && (o.update_required || !o.update_notes.empty() || !o.update_package.empty()))
    bad("--required, --update-notes and --update-package need --publish-update");
  return o;
}

} // namespace devserver
