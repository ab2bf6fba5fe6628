// The account website's update manifest ("/update.json") when its folder has none: the app's
// own version by default, so a client built from this tree finds itself up to date; with
// --publish-update a newer version and a generated installer, so the whole update flow can be
// tried against this server.
#pragma once

#include "app.h"

#include <filesystem>
#include <optional>

namespace devserver {

// The version of the app built beside this server.
std::string app_version();

struct PublishedInstaller {
  std::filesystem::path path;
  std::string name;  // served under /updates/<name>
  std::string sha256;
  uint64_t size = 0;
  bool is_package = false; // a Debian package, not the generated test script
};

// Writes the installer of --publish-update under DATA/site-updates: the Debian package of
// --update-package, else a test script; none without the option.
std::optional<PublishedInstaller> prepare_published_installer(const App &app);

// The manifest's text; addresses start with the server's own (app.base_url).
std::string update_manifest(const App &app, const std::optional<PublishedInstaller> &installer);

} // namespace devserver
