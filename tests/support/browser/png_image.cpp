#include "support/browser/png_image.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <fstream>

namespace tolvane::testing {

std::optional<PngSize> ReadPngHeader(const std::filesystem::path& path) {
  // The 8-byte signature, then the IHDR chunk: its length, its name, width and height.
  std::array<unsigned char, 24> head{};
  std::ifstream file(path, std::ios::binary);
  if (!file.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
  constexpr std::array<unsigned char, 16> kStart = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                                    0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  if (!std::equal(kStart.begin(), kStart.end(), head.begin())) return std::nullopt;
  const auto big_endian = [&head](std::size_t at) {
    return static_cast<std::uint32_t>(head.at(at)) << 24U |
           static_cast<std::uint32_t>(head.at(at + 1)) << 16U |
           static_cast<std::uint32_t>(head.at(at + 2)) << 8U | head.at(at + 3);
  };
  return PngSize{big_endian(16), big_endian(20)};
}

std::optional<RgbImage> ReadPng(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return std::nullopt;
  png.format = PNG_FORMAT_RGB;
  RgbImage image{png.width, png.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
  if (png_image_finish_read(&png, nullptr, image.Bytes.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

std::uint32_t RgbImage::Pixel(std::uint32_t x, std::uint32_t y) const {
  const std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 3;
  return static_cast<std::uint32_t>(Bytes.at(at)) << 16U |
         static_cast<std::uint32_t>(Bytes.at(at + 1)) << 8U | Bytes.at(at + 2);
}

std::size_t RgbImage::Count(std::uint32_t rgb) const {
  std::size_t count = 0;
  for (std::uint32_t y = 0; y < Height; ++y) {
    for (std::uint32_t x = 0; x < Width; ++x) count += Pixel(x, y) == rgb ? 1 : 0;
  }
  return count;
}

}  // namespace tolvane::testing
