// Precompiled for every translation unit of the local backend and of its tests (see
// CMakeLists.txt): the HTTP library alone (with OpenSSL and <regex>) is most of a
// file's parse time, and CI builds the tree from scratch.
#pragma once
#ifdef __cplusplus
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#endif
