// Sample files the server draws itself for the demo account.
#pragma once

#include <string>

namespace devserver {

std::string make_png(int width, int height, int variant);
std::string make_pdf(const std::string &title, const std::string &line);
std::string make_wav(double seconds, double frequency);
// Uncompressed RGB frames in an AVI container: plays without any codec.
std::string make_avi(int width, int height, int frames, int fps);

} // namespace devserver
