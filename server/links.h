// Shareable links: the JSON of a link and the check of its password.
#pragma once

#include "app.h"

namespace devserver {

// What a link's "password" holds when it has one. Sent back unchanged, it keeps the password.
inline constexpr const char *kKeepPasswordMarker = "__unchanged__";

json link_json(Db &db, const Row &link, int64_t viewer_id);
bool link_expired(const Row &link);

} // namespace devserver
