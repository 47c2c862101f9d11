// The text screen as a grid of cells: a code page 437 character and its attribute
// (foreground in bits 0-3, background in bits 4-6, blink in bit 7).
#pragma once

#include <array>
#include <cstdint>

namespace tolvane {

struct Cell {
  std::uint8_t Char = ' ';
  std::uint8_t Attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenPoint {
  std::uint8_t Column = 0;
  std::uint8_t Row = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct ScreenGrid {
  static constexpr int kColumns = 80;
  static constexpr int kMaxRows = 25;

  std::uint8_t Columns = kColumns;
  std::uint8_t Rows = kMaxRows;
  std::array<Cell, static_cast<std::size_t>(kColumns* kMaxRows)> Cells{};

  Cell& At(int column, int row) { return Cells[Index(column, row)]; }
  [[nodiscard]] const Cell& At(int column, int row) const { return Cells[Index(column, row)]; }
  static std::size_t Index(int column, int row) {
    return static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column);
  }
  friend bool operator==(const ScreenGrid&, const ScreenGrid&) = default;
};

}  // namespace tolvane
