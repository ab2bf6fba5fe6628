/*
 * Turns passwords into stored strings that can be checked later, and makes random texts and hex
 * digests. The random texts all draw on random_bytes(), which throws when OpenSSL fails, so no
 * caller goes on with a buffer of zeros. verify_password() takes apart the layout that
 * hash_password() writes, so the two must change together.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace devserver {

namespace {

// Used for new hashes only: the count is stored in each one and verify_password() reads it back,
// so raising it leaves existing passwords valid.
constexpr int kIterations = 120000;
constexpr size_t kHashBytes = 32;

std::string to_hex(const unsigned char *data, size_t n) {
  static const char *digits = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t k = 0; k < n; ++k) {
    out[2 * k] = digits[data[k] >> 4];
    out[2 * k + 1] = digits[data[k] & 15];
  }
  return out;
}

// Takes digits in pairs and ignores an odd last one, so "abc" gives the single byte 0xab; a pair
// such as "zz" makes std::stoi throw.
std::string from_hex(const std::string &hex) {
  std::string out;
  for (size_t k = 0; k + 1 < hex.size(); k += 2) out += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
  return out;
}

std::string pbkdf2(const std::string &password, const std::string &salt, int iterations) {
  unsigned char out[kHashBytes];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char *>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), kHashBytes, out) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return std::string(reinterpret_cast<char *>(out), kHashBytes);
}

// Picks uniformly from an alphabet by rejecting bytes that would bias the choice.
std::string random_from(const std::string &alphabet, size_t length) {
  std::string out;
  // For the 62 letters and digits, 256 % 62 is 8, so bytes from 248 up are rejected; otherwise the
  // first 8 characters would each have 5 byte values and the others 4.
  const size_t limit = 256 - (256 % alphabet.size());
  while (out.size() < length) {
    for (unsigned char b : random_bytes(length * 2)) {
      if (b >= limit) continue;
      out += alphabet[b % alphabet.size()];
      if (out.size() == length) break;
    }
  }
  return out;
}

} // namespace

std::string random_bytes(size_t n) {
  std::string out(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("RAND_bytes failed");
  return out;
}

std::string random_hex(size_t bytes) {
  const auto raw = random_bytes(bytes);
  return to_hex(reinterpret_cast<const unsigned char *>(raw.data()), raw.size());
}

std::string random_alnum(size_t length) {
  return random_from("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", length);
}

std::string random_digits(size_t length) { return random_from("0123456789", length); }

std::string sha256_hex(const std::string &data) {
  unsigned char out[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char *>(data.data()), data.size(), out);
  return to_hex(out, sizeof out);
}

std::string hmac_sha256_hex(const std::string &key, const std::string &data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char *>(data.data()),
       data.size(), out, &len);
  return to_hex(out, len);
}

// The salt is new on each call, so hashing the same password twice gives different texts; compare
// through verify_password(), not by equality.
std::string hash_password(const std::string &password) {
  const auto salt = random_bytes(16);
  const auto hash = pbkdf2(password, salt, kIterations);
  return "pbkdf2_sha256$" + std::to_string(kIterations) + "$" +
         to_hex(reinterpret_cast<const unsigned char *>(salt.data()), salt.size()) + "$" +
         to_hex(reinterpret_cast<const unsigned char *>(hash.data()), hash.size());
}

bool verify_password(const std::string &password, const std::string &stored) {
  const auto p1 = stored.find('$');
  const auto p2 = stored.find('$', p1 + 1);
  const auto p3 = stored.find('$', p2 + 1);
  // Checked together after all three searches: behind a missing separator the next search starts
  // again at 0, because npos + 1 wraps, which gives a useless position but no error.
  if (p1 == std::string::npos || p2 == std::string::npos || p3 == std::string::npos) return false;
  if (stored.substr(0, p1) != "pbkdf2_sha256") return false;
  const int iterations = std::stoi(stored.substr(p1 + 1, p2 - p1 - 1));
  const auto salt = from_hex(stored.substr(p2 + 1, p3 - p2 - 1));
  const auto expected = from_hex(stored.substr(p3 + 1));
  return equal_constant_time(pbkdf2(password, salt, iterations), expected);
}

bool equal_constant_time(const std::string &a, const std::string &b) {
  // CRYPTO_memcmp reads the same number of bytes from both texts, so the lengths must match first.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace devserver
