// Requests meant to hurt: huge or malformed input, partial failures, odd ranges and ids.
// Each case checks the answer and that the server still answers the next request.
#include "fixture.h"

namespace {

std::string id_text(const json &e) { return std::to_string(e["id"].get<int64_t>()); }

// The server is still up and answering.
bool alive(const TestServer &s) {
  auto c = s.client();
  c.set_read_timeout(5, 0);
  const auto r = c.Get(api("/remote-config/mobile"));
  return r && r->status == 200;
}

} // namespace

SERVER_TEST(hostile, long_date_texts_are_refused_not_fatal) {
  TestServer s;
  const auto token = s.login(TestServer::kDemoEmail, TestServer::kDemoPassword);
  const auto folder = s.post(api("/folders"), {{"name", "Dated"}}, token).body["folder"];
  const auto path = api("/file-entries/" + id_text(folder) + "/shareable-link");
  REQUIRE(s.post(path, json::object(), token).status == 200);
  for (const std::string &date : {std::string(40000, ' '), "2030-01-01" + std::string(40000, ' '),
                                 "2030-01-01T10:00:00." + std::string(40000, '1'), std::string("2030-13-01")}) {
    CHECK_EQ(s.send("PUT", path, {{"expiresAt", date}}, token).status, 422);
    REQUIRE(alive(s));
  }
  // The usual forms still read, offsets included.
  const std::vector<std::pair<std::string, std::string>> good = {
      {"2030-01-02", "2030-01-02T00:00:00.000Z"},
      {"2030-01-02T03:04:05Z", "2030-01-02T03:04:05.000Z"},
      {"2030-01-02T03:04:05.5+03:30", "2030-01-01T23:34:05.500Z"},
      {"2030-01-02 03:04", "2030-01-02T03:04:00.000Z"},
  };
  for (const auto &[in, out] : good)
    CHECK_EQ(s.send("PUT", path, {{"expiresAt", in}}, token).body["link"]["expires_at"], out);
}
