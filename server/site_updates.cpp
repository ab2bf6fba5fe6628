/*
 * Builds the JSON manifest that tells clients which version is current and, when an update is to
 * be published, the small shell script it offers for download. prepare_published_installer comes
 * first: it writes the script and returns its name, hash and size, which update_manifest copies
 * into the linux section. An empty result makes the manifest announce the app's own version
 * instead. update_manifest reads the version from the options again, so an installer must be
 * passed only with an App whose publish_update is set.
 */
#include "site_updates.h"

#include "crypto.h"

#include <fstream>
#include <sstream>

namespace devserver {

std::string app_version() { return ABRINAK_APP_VERSION; }

std::optional<PublishedInstaller> prepare_published_installer(const App &app) {
  if (!app.opt.publish_update) return std::nullopt;
  const auto &version = *app.opt.publish_update;
  PublishedInstaller out;
  out.name = "abrinak-" + version + "-linux-setup.sh";
  const auto folder = app.data_dir / "site-updates";
  std::filesystem::create_directories(folder);
  out.path = folder / out.name;
  // A harmless script: opening it shows what it is, running it only prints a line.
  const std::string body = "#!/bin/sh\n"
                           "# Abrinak " + version + " test installer, made by the local backend (abrinak-devserver).\n"
                           "echo \"Abrinak " + version + ": test installer of the local backend; nothing is installed.\"\n";
  {
    // Truncation lets a repeated start with the same version replace the earlier script.
    std::ofstream f(out.path, std::ios::binary | std::ios::trunc);
    f << body;
    if (!f) throw std::runtime_error("cannot write " + out.path.string());
  }
  // Computed from the string in memory. They match the file because binary mode writes the bytes
  // without newline translation.
  out.sha256 = sha256_hex(body);
  out.size = body.size();
  return out;
}

std::string update_manifest(const App &app, const std::optional<PublishedInstaller> &installer) {
  const auto current = app_version();
  json linux_release = {{"enabled", true}, {"latest_version", current}};
  if (installer) {
    json notes = json::array();
    for (const auto &n : app.opt.update_notes) notes.push_back(n);
    // Keeps release_notes from being an empty array when no notes were given.
    if (notes.empty()) notes.push_back("نسخه آزمایشی سرور محلی توسعه");
    // Replaces the default object entirely. The release date is the first ten characters of the
    // timestamp, its YYYY-MM-DD part.
    linux_release = {{"enabled", true},
                     {"latest_version", *app.opt.publish_update},
                     {"force_update", app.opt.update_required},
                     {"release_date", iso_now().substr(0, 10)},
                     {"release_notes", notes},
                     {"download", {{"type", "direct"}, {"url", app.base_url + "/updates/" + installer->name}}},
                     {"file", {{"name", installer->name}, {"size", installer->size}, {"sha256", installer->sha256}}}};
  }
  // Only the linux section can carry the published version, as windows keeps reporting the current
  // one.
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
