// The order of names: the comparison itself, and listings sorted by name through the backend.
#include "fixture.h"

#include "../../server/name_order.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

// Ascending, as a Persian user expects it; each line is what code-point order got wrong.
const std::vector<std::string> kOrdered = {
    "(draft)",          // spaces and punctuation first
    "۲ مرداد",          // then numbers by value, whatever their digits
    "10 مرداد",
    "۱۲ مرداد",
    "اتاق",             // then the Persian alphabet
    "أمید",             // أ counts as ا
    "آب",               // آ after ا
    "بهار",
    "پوشه",             // پ after ب (code point: after every Arabic letter)
    "تصاویر",
    "جلد",
    "چای",              // چ after ج
    "زمستان",
    "ژاله",             // ژ after ز
    "سالانه",
    "كتاب",             // Arabic ك counts as ک; the same name otherwise, by its bytes
    "کتاب",
    "کتابخانه",
    "گل",               // گ after ک
    "مُرغ",             // harakat count for nothing
    "مزرعه",
    "می\u200cآیم",      // nor does a zero-width non-joiner
    "میبد",
    "یاس",
    "يونس",             // Arabic ي counts as ی
    "Apple",            // then Latin letters, whatever their case
    "apple",
    "Banana",
    "cherry",
    "étude",            // accented as their letter
    "eve",
    "file02",
    "file2",
    "file10",
    "File11",
    "Ωmega",            // any other letter last
};

int sign(int v) { return (v > 0) - (v < 0); }

std::vector<std::string> names_of(const json &data) {
  std::vector<std::string> out;
  for (const auto &e : data) out.push_back(e["name"].get<std::string>());
  return out;
}

std::string folder_id(const TestServer &s, const std::string &token, const std::string &name, const json &parent) {
  const auto r = s.post(api("/folders"), {{"name", name}, {"parentId", parent}}, token);
  if (r.status != 200) throw CheckFailed("folder " + name + ": " + r.raw);
  return std::to_string(r.body["folder"]["id"].get<int64_t>());
}

} // namespace

SERVER_TEST(listing, names_compare_in_the_persian_order) {
  // Every pair, both ways: a total order, equal only for the same bytes.
  for (size_t i = 0; i < kOrdered.size(); ++i)
    for (size_t j = 0; j < kOrdered.size(); ++j)
      if (sign(devserver::compare_names(kOrdered[i], kOrdered[j])) != sign(static_cast<int>(i) - static_cast<int>(j)))
        note_failure(SERVER_WHERE, "\"" + kOrdered[i] + "\" against \"" + kOrdered[j] + "\"");
  // Malformed UTF-8 and the characters that count for nothing: still a total order, no reading
  // past the end (a truncated sequence at the end of a name).
  const std::vector<std::string> odd = {"", "\xff", "a\xc3", "\xd9", "\xe2\x80", "\u200c", "\u064e", "0", "00", "007",
                                        "7", "a\u200c", "a", "A", "\xd8\xa7\xd9", "x1 y", "x12", "x1\u200c2", "x\xd9"};
  for (const auto &a : odd) {
    CHECK_EQ(devserver::compare_names(a, a), 0);
    for (const auto &b : odd) {
      CHECK_EQ(sign(devserver::compare_names(a, b)), -sign(devserver::compare_names(b, a)));
      if (a != b) CHECK(devserver::compare_names(a, b) != 0);
      for (const auto &c : odd)
        if (devserver::compare_names(a, b) < 0 && devserver::compare_names(b, c) < 0)
          CHECK(devserver::compare_names(a, c) < 0);
    }
  }

  // Through the backend: a folder of them, both ways (folders and files alike).
  TestServer s;
  const auto token = s.new_account("order@abrinak.test", "09350000041").first;
  const auto parent = folder_id(s, token, "نام ها", nullptr);
  auto shuffled = kOrdered;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::vector<std::string> files;
  for (size_t k = 0; k < shuffled.size(); ++k) {
    if (k % 3) {
      folder_id(s, token, shuffled[k], std::stoll(parent));
    } else {
      s.upload(token, shuffled[k], "x", parent);
      files.push_back(shuffled[k]);
    }
  }
  std::vector<std::string> folders_first;
  for (const auto &n : kOrdered)
    if (std::find(files.begin(), files.end(), n) == files.end()) folders_first.push_back(n);
  const auto folders = folders_first.size();
  for (const auto &n : kOrdered)
    if (std::find(files.begin(), files.end(), n) != files.end()) folders_first.push_back(n);
  const auto asc = s.get(api("/drive/file-entries?folderId=" + parent + "&orderBy=name&orderDir=asc&perPage=100"), token);
  REQUIRE(asc.status == 200);
  CHECK(names_of(asc.body["data"]) == folders_first);
  auto expected_desc = folders_first;
  std::reverse(expected_desc.begin(), expected_desc.begin() + static_cast<std::ptrdiff_t>(folders));
  std::reverse(expected_desc.begin() + static_cast<std::ptrdiff_t>(folders), expected_desc.end());
  const auto desc = s.get(api("/drive/file-entries?folderId=" + parent + "&orderBy=name&orderDir=desc&perPage=100"), token);
  REQUIRE(desc.status == 200);
  CHECK(names_of(desc.body["data"]) == expected_desc);
}

SERVER_TEST(listing, pages_sorted_by_name_join_without_repeats) {
  // The same names in three folders, found together by a search: entries equal by name follow
  // one another by id, so that every page holds its own and no page skips one.
  TestServer s;
  const auto token = s.new_account("paging@abrinak.test", "09350000042").first;
  const std::vector<std::string> names = {"سالانه x", "پوشه x", "x10", "x2", "X2", "كx", "کx", "x\u200cگ"};
  for (const auto *top : {"A1", "A2", "A3"}) {
    const auto parent = std::stoll(folder_id(s, token, top, nullptr));
    for (const auto &n : names) folder_id(s, token, n, parent);
  }
  for (const std::string dir : {"asc", "desc"}) {
    const auto query = "/drive/file-entries?query=x&orderBy=name&orderDir=" + dir;
    const auto whole = s.get(api(query + "&perPage=1000"), token);
    REQUIRE(whole.status == 200);
    REQUIRE(whole.body["data"].size() == names.size() * 3);
    std::vector<int64_t> joined;
    for (int page = 1; page <= 6; ++page) {
      const auto r = s.get(api(query + "&perPage=5&page=" + std::to_string(page)), token);
      REQUIRE(r.status == 200);
      for (const auto &e : r.body["data"]) joined.push_back(e["id"].get<int64_t>());
    }
    std::vector<int64_t> ids;
    for (const auto &e : whole.body["data"]) ids.push_back(e["id"].get<int64_t>());
    CHECK(joined == ids);
    CHECK_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), ids.size());
    // In order by name, then by id.
    const auto &data = whole.body["data"];
    for (size_t k = 1; k < data.size(); ++k) {
      auto c = devserver::compare_names(data[k - 1]["name"].get<std::string>(), data[k]["name"].get<std::string>());
      if (!c) c = data[k - 1]["id"].get<int64_t>() < data[k]["id"].get<int64_t>() ? -1 : 1;
      CHECK(dir == "asc" ? c < 0 : c > 0);
    }
  }
}
