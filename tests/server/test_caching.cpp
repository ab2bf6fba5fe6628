// Previews, thumbnails and downloads carry validators and a private lifetime, so a client's
// disk cache shows them again without fetching the bytes a second time.
#include "fixture.h"

#include <regex>

namespace {

// Turns an entry's url into a request path by replacing everything up to the first slash:
// "secure/file-entries/7" with token T becomes "/api/v1/file-entries/7?accessToken=T". The token
// travels in the query because the preview requests send no bearer header. A folder has a null
// url, so get would throw for it.
std::string preview_path(const json &entry, const std::string &token, bool thumbnail) {
  const auto url = entry["url"].get<std::string>(); // "secure/file-entries/<id>"
  return "/api/v1/" + url.substr(url.find('/') + 1) + "?accessToken=" + token + (thumbnail ? "&thumbnail=true" : "");
}

} // namespace

SERVER_TEST(caching, previews_answer_304_to_their_validators) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto image = s.upload(token, "photo.png", pattern(0, 3000));
  for (const bool thumbnail : {false, true}) {
    auto c = s.client();
    const auto path = preview_path(image, token, thumbnail);
    const auto first = c.Get(path);
    // The client returns an empty result when the connection fails, so it is tested before it is
    // dereferenced.
    REQUIRE(first && first->status == 200);
    const auto etag = first->get_header_value("ETag");
    const auto modified = first->get_header_value("Last-Modified");
    // The tag is two hex groups joined by a hyphen inside double quotes; the quotes belong to the
    // value and are sent back with it.
    CHECK(std::regex_match(etag, std::regex(R"("[0-9a-f]+-[0-9a-f]+")")));
    CHECK(std::regex_match(modified, std::regex(R"([A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} GMT)")));
    const auto cache = first->get_header_value("Cache-Control");
    CHECK(cache.find("private") != std::string::npos);
    std::smatch age;
    // The lifetime must be at least an hour. The && makes sure age[1] is read only after a match.
    CHECK(std::regex_search(cache, age, std::regex(R"(max-age=(\d+))")) && std::stol(age[1]) >= 3600);

    struct Case {
      httplib::Headers headers;
      int status;
    };
    // A tag matches anywhere in the list and also with the weak prefix W/. A date that does not
    // parse is ignored and gives the full answer.
    const std::vector<Case> cases = {
        {{{"If-None-Match", etag}}, 304},
        {{{"If-None-Match", "\"other\", W/" + etag}}, 304},
        {{{"If-None-Match", "\"other\""}}, 200},
        {{{"If-Modified-Since", modified}}, 304},
        {{{"If-Modified-Since", "Mon, 01 Jan 2001 00:00:00 GMT"}}, 200},
        {{{"If-Modified-Since", "not a date"}}, 200},
        // The tag decides when both are sent.
        {{{"If-None-Match", "\"other\""}, {"If-Modified-Since", modified}}, 200},
    };
    for (const auto &k : cases) {
      const auto r = c.Get(path, k.headers);
      REQUIRE(r);
      CHECK_EQ(r->status, k.status);
      // A 304 has no body, while a 200 brings all 3000 bytes, for the thumbnail request as well.
      CHECK_EQ(r->body.size(), k.status == 304 ? 0u : 3000u);
      if (k.status == 304) CHECK_EQ(r->get_header_value("ETag"), etag);
    }
  }
}

SERVER_TEST(caching, downloads_carry_validators_and_if_range_guards_resumes) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto file = s.upload(token, "data.bin", pattern(0, 4000));
  const auto path = api("/file-entries/download/" + file["hash"].get<std::string>());
  auto c = s.client();
  const auto first = c.Get(path, bearer(token));
  REQUIRE(first && first->status == 200);
  const auto etag = first->get_header_value("ETag");
  CHECK(!etag.empty());
  CHECK(first->get_header_value("Cache-Control").find("private") != std::string::npos);
  auto h = bearer(token);
  h.emplace("If-None-Match", etag);
  CHECK_EQ(c.Get(path, h)->status, 304);
  // A resume names the version it holds: the same one gets the piece, another one the whole file.
  auto same = bearer(token);
  same.emplace("Range", "bytes=1000-");
  same.emplace("If-Range", etag);
  const auto piece = c.Get(path, same);
  CHECK_EQ(piece->status, 206);
  // The range starts at byte 1000 of 4000, so bytes 1000 to 3999 remain, which is 3000.
  CHECK_EQ(piece->body.size(), 3000u);
  auto other = bearer(token);
  other.emplace("Range", "bytes=1000-");
  other.emplace("If-Range", "\"older\"");
  const auto whole = c.Get(path, other);
  // Sending the whole file on a tag mismatch keeps a client from joining the pieces of two
  // versions.
  CHECK_EQ(whole->status, 200);
  CHECK(whole->body == pattern(0, 4000));
  // Without a token nothing is told, cached or not.
  httplib::Headers anonymous = {{"If-None-Match", etag}};
  // The token is checked before the tag; a 304 here would confirm to a stranger that the tag is
  // current.
  CHECK_EQ(c.Get(path, anonymous)->status, 401);
}
