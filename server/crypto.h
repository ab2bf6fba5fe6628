// Hashing and randomness: passwords get a salted slow hash, tokens are random and kept hashed.
#pragma once

#include <string>

namespace devserver {

std::string random_bytes(size_t n);
std::string random_hex(size_t bytes);
// Random text of the given length from letters and digits (public hashes of entries and links).
std::string random_alnum(size_t length);
// Random decimal digits (one-time codes).
std::string random_digits(size_t length);

std::string sha256_hex(const std::string &data);
std::string hmac_sha256_hex(const std::string &key, const std::string &data);

// "pbkdf2_sha256$<iterations>$<salt hex>$<hash hex>"
std::string hash_password(const std::string &password);
bool verify_password(const std::string &password, const std::string &stored);

// Comparison whose time does not depend on where the texts differ.
bool equal_constant_time(const std::string &a, const std::string &b);

} // namespace devserver
