/*
 * Publishes an update for the app to find. At start prepare_published_installer takes the given
 * package or builds a small script, writes it to the data folder and records its name, size and
 * digest. That record is later passed to update_manifest, which describes it as the Linux release,
 * or announces the current version when there is none.
 */
#include "site_updates.h"

#include "crypto.h"

#include <fstream>
#include <sstream>

namespace devserver {

std::string app_version() { return ABRINAK_APP_VERSION; }

namespace {

// Throws when the file cannot be opened. An empty file sets the fail bit on bytes, not on f, so it
// gives an empty string without an error.
std::string read_whole(const std::filesystem::path &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << f.rdbuf();
  if (!f) throw std::runtime_error("cannot read " + path.string());
  return bytes.str();
}

} // namespace

std::optional<PublishedInstaller> prepare_published_installer(const App &app) {
  if (!app.opt.publish_update) return std::nullopt;
  const auto &version = *app.opt.publish_update;
  const auto folder = app.data_dir / "site-updates";
  std::filesystem::create_directories(folder);
  PublishedInstaller out;
  std::optional<std::filesystem::path> package;
  if (!app.opt.update_package.empty()) package = app.opt.update_package;
  std::string body;
  if (package) {
    // The real package, copied when the server starts: rebuilding it meanwhile does not
    // change what the manifest's digest describes.
    body = read_whole(*package);
    // This name becomes both the file name in the folder and the last part of the download
    // address.
    out.name = package->filename().string();
  } else {
    out.name = "abrinak-" + version + "-linux-setup.sh";
    // A harmless script: opening it shows what it is, running it only prints a line.
    body = "#!/bin/sh\n"
           "# Abrinak " + version + " test installer, made by the local backend (abrinak-devserver).\n"
           "echo \"Abrinak " + version + ": test installer of the local backend; nothing is installed.\"\n";
  }
  out.path = folder / out.name;
  {
    // Replaces a file of the same name left by an earlier start.
    std::ofstream f(out.path, std::ios::binary | std::ios::trunc);
    f << body;
    if (!f) throw std::runtime_error("cannot write " + out.path.string());
  }
  // Digest and size come from the same bytes that were just written, not from the source package,
  // so they describe the copy that is served.
  out.sha256 = sha256_hex(body);
  out.size = body.size();
  out.is_package = package.has_value();
  return out;
}

std::string update_manifest(const App &app, const std::optional<PublishedInstaller> &installer) {
  const auto current = app_version();
  json linux_release = {{"enabled", true}, {"latest_version", current}};
  if (installer) {
    json notes = json::array();
    for (const auto &n : app.opt.update_notes) notes.push_back(n);
    if (notes.empty()) notes.push_back("نسخه آزمایشی سرور محلی توسعه");
    // Replaces the plain entry above; the Windows part keeps the current version either way. The
    // date is the first ten characters of the ISO time, as in 2030-01-31, taken when the manifest
    // is requested.
    linux_release = {{"enabled", true},
                     {"latest_version", *app.opt.publish_update},
                     {"force_update", app.opt.update_required},
                     {"release_date", iso_now().substr(0, 10)},
                     {"release_notes", notes},
                     {"download", {{"type", "direct"}, {"url", app.base_url + "/updates/" + installer->name}}},
                     {"file", {{"name", installer->name}, {"size", installer->size}, {"sha256", installer->sha256}}}};
  }
  const json manifest = {{"app", {{"update_check", true}}},
                         {"settings",
                          {{"check_on_start", true},
                           {"show_release_notes", true},
                           {"allow_skip", true},
                           {"cache_duration_minutes", 60}}},
                         {"windows", {{"enabled", true}, {"latest_version", current}}},
                         {"linux", linux_release}};
  return manifest.dump(2);
}

} // namespace devserver
