// PNG pictures in the tests: the header's size, and the pixels as RGB (libpng).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tolvane::testing {

struct PngSize {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
};

// The size the file's signature and IHDR chunk give; nothing when they are not a PNG's.
std::optional<PngSize> ReadPngHeader(const std::filesystem::path& path);

struct RgbImage {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::vector<std::uint8_t> Bytes;  // R, G, B a pixel, row by row

  // 0xRRGGBB
  [[nodiscard]] std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) const;
  // How many pixels have exactly this colour.
  [[nodiscard]] std::size_t Count(std::uint32_t rgb) const;
};

std::optional<RgbImage> ReadPng(const std::filesystem::path& path);

}  // namespace tolvane::testing
