#pragma once
// Raw HTTP requests to the local backend built from one fuzz input: a JSON body
// to one of its JSON endpoints (the input's first byte picks which), or a
// multipart upload whose boundary and body come from the input. Plain C++,
// shared by the in-process fuzz targets and the regression test that replays
// kept inputs against the real server.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzrequests {

struct Ids
{
    std::string token;
    int64_t user = 0;
    int64_t folder = 0;
    int64_t file = 0;
};

struct JsonRoute
{
    const char *method;
    const char *path; ///< "{folder}", "{file}" and "{user}" are replaced by ids
};

// Every endpoint that reads a JSON body, except those that end the session or
// the account (the fuzzer would only lock itself out).
inline constexpr JsonRoute jsonRoutes[] = {
    {"POST", "auth/login"},
    {"POST", "auth/otp/verify"},
    {"POST", "auth/phone/send-otp"},
    {"POST", "auth/register"},
    {"POST", "auth/password/email"},
    {"POST", "fcm-token"},
    {"POST", "folders"},
    {"PUT", "file-entries/{file}"},
    {"POST", "file-entries/{file}"},
    {"POST", "file-entries/move"},
    {"POST", "file-entries/duplicate"},
    {"POST", "file-entries/delete"},
    {"POST", "file-entries/restore"},
    {"POST", "file-entries/star"},
    {"POST", "file-entries/unstar"},
    {"POST", "file-entries/sync-info"},
    {"PUT", "notifications/{user}/subscriptions"},
    {"POST", "file-entries/{folder}/share"},
    {"PUT", "file-entries/{folder}/change-permissions"},
    {"POST", "file-entries/{folder}/unshare"},
    {"POST", "file-entries/{folder}/shareable-link"},
    {"PUT", "file-entries/{folder}/shareable-link"},
};
inline constexpr size_t jsonRouteCount = sizeof(jsonRoutes) / sizeof(jsonRoutes[0]);

inline std::string withIds(std::string path, const Ids &ids)
{
    const std::pair<const char *, int64_t> names[] = {{"{folder}", ids.folder}, {"{file}", ids.file}, {"{user}", ids.user}};
    for (const auto &[name, id] : names)
        if (auto at = path.find(name); at != std::string::npos)
            path.replace(at, std::string(name).size(), std::to_string(id));
    return path;
}

inline std::string request(const std::string &method, const std::string &path, const std::string &contentType,
                           const std::string &body, const Ids &ids)
{
    std::string r = method + " /api/v1/" + path + " HTTP/1.1\r\n";
    r += "Host: 127.0.0.1\r\n";
    r += "Accept: application/json\r\n";
    // One request per connection: the answer ends where the connection does.
    r += "Connection: close\r\n";
    if (!ids.token.empty())
        r += "Authorization: Bearer " + ids.token + "\r\n";
    r += "Content-Type: " + contentType + "\r\n";
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    r += body;
    return r;
}

/// First byte: the endpoint; the rest: the JSON body.
inline std::string jsonRequest(const uint8_t *data, size_t size, const Ids &ids)
{
    if (size == 0)
        return {};
    const JsonRoute &route = jsonRoutes[data[0] % jsonRouteCount];
    const std::string body(reinterpret_cast<const char *>(data) + 1, size - 1);
    return request(route.method, withIds(route.path, ids), "application/json", body, ids);
}

/// Up to the first line break: the boundary parameter; the rest: the body.
inline std::string multipartRequest(const uint8_t *data, size_t size, const Ids &ids)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t eol = input.find('\n');
    if (eol == std::string::npos)
        return {};
    std::string boundary = input.substr(0, eol);
    for (char &c : boundary)
        if (c == '\r')
            c = ' ';
    return request("POST", "uploads", "multipart/form-data; boundary=" + boundary, input.substr(eol + 1), ids);
}

} // namespace fuzzrequests
