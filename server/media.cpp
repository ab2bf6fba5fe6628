/*
 * Builds complete PNG, PDF, WAV and AVI files in memory and returns each as a byte string, with no
 * disk access and no shared state. PNG numbers are written high byte first, WAV and AVI numbers
 * low byte first, through the small helpers at the top. These formats store lengths, checksums or
 * offsets of their parts, so the content is built before the header or table that describes it.
 * Only the PNG is compressed, with zlib.
 */
#include "media.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace devserver {

namespace {

// Most significant byte first: 0x01020304 is written as 01 02 03 04.
void be32(std::string &s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// Writes the low 16 bits only; higher bits of v are dropped.
void le16(std::string &s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void le32(std::string &s, uint32_t v) {
  le16(s, v & 0xFFFF);
  le16(s, v >> 16);
}

// The length counts the data alone, while the CRC covers the type and the data but not the length.
// Exactly four characters are read from type.
void png_chunk(std::string &out, const char *type, const std::string &data) {
  be32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()))));
}

// A small landscape: sky gradient, a sun and hills; variant shifts the palette.
void pixel(int x, int y, int w, int h, int variant, uint8_t &r, uint8_t &g, uint8_t &b) {
  // Runs from 0 at the top to just under 1 at the bottom, which keeps the three sky channels
  // within a byte: red goes from 90 towards 190, for instance.
  const double fy = static_cast<double>(y) / h;
  r = static_cast<uint8_t>(90 + 100 * fy);
  g = static_cast<uint8_t>(150 + 70 * fy);
  b = static_cast<uint8_t>(235 - 40 * fy);
  if (variant) std::swap(r, b);
  // The sun is a disc centred 72% across and 28% down, with a radius of 12% of the height;
  // comparing squares saves the root.
  const double sx = x - w * 0.72, sy = y - h * 0.28;
  if (sx * sx + sy * sy < (h * 0.12) * (h * 0.12)) {
    r = 255;
    g = 214;
    b = 90;
  }
  // The ridge swings between 60% and 76% of the height, with one and a half waves across the
  // picture; variant shifts the phase. Since y grows downwards, a larger y is below the ridge.
  const double hill = h * (0.68 + 0.08 * std::sin(x * 6.2831 / w * 1.5 + variant));
  if (y > hill) {
    r = static_cast<uint8_t>(50 + 30 * variant);
    g = static_cast<uint8_t>(140 - (y - hill) * 0.3);
    b = 70;
  }
}

} // namespace

std::string make_png(int width, int height, int variant) {
  std::string raw;
  // Each row is a filter byte and three bytes per pixel: a 4 by 2 picture takes 2 * 13 = 26 bytes.
  raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw += '\0'; // no filter
    for (int x = 0; x < width; ++x) {
      uint8_t r, g, b;
      pixel(x, y, width, height, variant, r, g, b);
      raw += static_cast<char>(r);
      raw += static_cast<char>(g);
      raw += static_cast<char>(b);
    }
  }
  // On the way in, len is the room in the buffer (zlib's worst case); compress2 sets it to the
  // size really used, to which packed is then cut.
  uLongf len = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(len, '\0');
  compress2(reinterpret_cast<Bytef *>(packed.data()), &len, reinterpret_cast<const Bytef *>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(len);
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  be32(ihdr, static_cast<uint32_t>(width));
  be32(ihdr, static_cast<uint32_t>(height));
  // The explicit length 5 is needed because the literal holds zero bytes, at the first of which a
  // plain conversion would stop.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
  png_chunk(out, "IHDR", ihdr);
  png_chunk(out, "IDAT", packed);
  png_chunk(out, "IEND", "");
  return out;
}

std::string make_pdf(const std::string &title, const std::string &line) {
  const std::string content = "BT /F1 24 Tf 72 720 Td (" + title + ") Tj ET\nBT /F1 12 Tf 72 690 Td (" + line +
                              ") Tj ET\n0.18 0.44 0.93 rg 72 600 468 40 re f\n";
  // An object's number is its place here plus one, and references such as "5 0 R" and the
  // trailer's /Root rely on it. Inserting an object in the middle means renumbering them.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t k = 0; k < objects.size(); ++k) {
    // Taken before the object is appended, so it points at the first digit of "N 0 obj", as the
    // xref table requires.
    offsets.push_back(out.size());
    out += std::to_string(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
  }
  const size_t xref = out.size();
  // The count includes the free entry for object 0, so five objects give 6.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (auto off : offsets) {
    char buf[24];
    // An xref entry must be exactly 20 bytes; the space before the newline is part of that.
    std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
    out += buf;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string make_wav(double seconds, double frequency) {
  const uint32_t rate = 22050;
  const auto samples = static_cast<uint32_t>(seconds * rate);
  std::string data;
  data.reserve(samples * 2);
  for (uint32_t k = 0; k < samples; ++k) {
    const double t = static_cast<double>(k) / rate;
    // The volume rises over the first 1/20 second and falls over the last, so the tone does not
    // start or end with a jump.
    const double fade = std::min(1.0, std::min(t, seconds - t) * 20);
    // The two sines add up to at most 0.7, so a sample stays within 14000 after scaling and fits
    // 16 bits.
    const double v = fade * (0.5 * std::sin(2 * M_PI * frequency * t) + 0.2 * std::sin(2 * M_PI * frequency * 1.5 * t));
    le16(data, static_cast<uint16_t>(static_cast<int16_t>(v * 20000)));
  }
  std::string out = "RIFF";
  // The 36 is what follows this field ahead of the samples: 4 for "WAVE", 24 for the format chunk
  // and 8 for the data chunk's header.
  le32(out, static_cast<uint32_t>(36 + data.size()));
  out += "WAVEfmt ";
  le32(out, 16);
  le16(out, 1); // PCM
  le16(out, 1); // mono
  le32(out, rate);
  le32(out, rate * 2);
  le16(out, 2);
  le16(out, 16);
  out += "data";
  le32(out, static_cast<uint32_t>(data.size()));
  return out + data;
}

// Chunks are nested from the inside out, because each one starts with its length. The value of fps
// divides below and must not be 0.
std::string make_avi(int width, int height, int frames, int fps) {
  // Rows get no padding, while the DIB format lays them out in multiples of four bytes, so width
  // has to be a multiple of 4.
  const uint32_t frame_bytes = static_cast<uint32_t>(width * height * 3);
  std::string movi = "movi";
  std::vector<uint32_t> offsets;
  for (int f = 0; f < frames; ++f) {
    std::string frame(frame_bytes, '\0');
    const int box = height / 3;
    // The box moves from the left edge to the right: with width 160, height 120 and 5 frames, it
    // starts at 0, 30, 60, 90 and 120. The max avoids dividing by zero for a single frame.
    const int bx = (width - box) * f / std::max(1, frames - 1);
    for (int y = 0; y < height; ++y) {
      const int img_y = height - 1 - y; // bottom-up rows
      for (int x = 0; x < width; ++x) {
        uint8_t r = static_cast<uint8_t>(40 + 150 * x / width), g = static_cast<uint8_t>(60 + 120 * img_y / height), b = 170;
        if (x >= bx && x < bx + box && img_y >= box && img_y < 2 * box) r = 250, g = 200, b = 40;
        const size_t p = (static_cast<size_t>(y) * width + x) * 3;
        // DIB pixels are stored blue, green, red.
        frame[p] = static_cast<char>(b);
        frame[p + 1] = static_cast<char>(g);
        frame[p + 2] = static_cast<char>(r);
      }
    }
    // Index offsets count from the "movi" word, so the first frame is at 4.
    offsets.push_back(static_cast<uint32_t>(movi.size()));
    movi += "00db";
    le32(movi, frame_bytes);
    movi += frame;
  }
  std::string avih;
  le32(avih, 1000000 / fps);
  le32(avih, frame_bytes * fps);
  le32(avih, 0);
  le32(avih, 0x10); // has index
  le32(avih, static_cast<uint32_t>(frames));
  le32(avih, 0);
  le32(avih, 1);
  le32(avih, frame_bytes);
  le32(avih, static_cast<uint32_t>(width));
  le32(avih, static_cast<uint32_t>(height));
  for (int k = 0; k < 4; ++k) le32(avih, 0);
  std::string strh = "vidsDIB ";
  le32(strh, 0);
  le16(strh, 0);
  le16(strh, 0);
  le32(strh, 0);
  le32(strh, 1);
  le32(strh, static_cast<uint32_t>(fps));
  le32(strh, 0);
  le32(strh, static_cast<uint32_t>(frames));
  le32(strh, frame_bytes);
  le32(strh, 0xFFFFFFFF);
  le32(strh, 0);
  le16(strh, 0);
  le16(strh, 0);
  le16(strh, static_cast<uint32_t>(width));
  le16(strh, static_cast<uint32_t>(height));
  std::string strf;
  le32(strf, 40);
  le32(strf, static_cast<uint32_t>(width));
  // A positive height declares bottom-up rows, matching the way the frames were filled.
  le32(strf, static_cast<uint32_t>(height));
  le16(strf, 1);
  le16(strf, 24);
  le32(strf, 0);
  le32(strf, frame_bytes);
  for (int k = 0; k < 4; ++k) le32(strf, 0);
  // RIFF chunks start at even positions: data of odd length gets a zero byte after it, which the
  // length does not count.
  const auto chunk = [](const std::string &id, const std::string &data) {
    std::string c = id;
    le32(c, static_cast<uint32_t>(data.size()));
    return c + data + (data.size() % 2 ? std::string(1, '\0') : std::string());
  };
  const std::string strl = "strl" + chunk("strh", strh) + chunk("strf", strf);
  const std::string hdrl = "hdrl" + chunk("avih", avih) + chunk("LIST", strl);
  std::string idx;
  for (auto off : offsets) {
    idx += "00db";
    le32(idx, 0x10); // key frame
    le32(idx, off);
    le32(idx, frame_bytes);
  }
  const std::string body = "AVI " + chunk("LIST", hdrl) + chunk("LIST", movi) + chunk("idx1", idx);
  return chunk("RIFF", body);
}

} // namespace devserver
