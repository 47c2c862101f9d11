// A length-counted text of at most 255 single-byte (code page 437) characters.
// Texts that would grow past the capacity keep their leading characters, which is
// how the configuration, the directory texts and the window titles are cut.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

class Text255 {
 public:
  static constexpr std::size_t kCapacity = 255;

  constexpr Text255() = default;
  // Implicit on purpose: literals and views read naturally where a text is expected.
  constexpr Text255(std::string_view text) { Append(text); }  // NOLINT(google-explicit-constructor)
  constexpr Text255(const char* text) : Text255(std::string_view(text)) {}  // NOLINT

  [[nodiscard]] constexpr std::string_view View() const { return {chars_.data(), length_}; }
  [[nodiscard]] std::string Str() const { return std::string(View()); }
  [[nodiscard]] constexpr std::size_t Size() const { return length_; }
  [[nodiscard]] constexpr bool Empty() const { return length_ == 0; }
  [[nodiscard]] constexpr char operator[](std::size_t i) const { return chars_[i]; }
  [[nodiscard]] constexpr char Back() const { return chars_[length_ - 1U]; }

  constexpr void Append(std::string_view text) {
    const std::size_t room = kCapacity - length_;
    const std::size_t n = std::min(room, text.size());
    std::copy_n(text.begin(), n, chars_.begin() + length_);
    length_ = static_cast<std::uint8_t>(length_ + n);
  }
  constexpr void Append(char c) { Append(std::string_view(&c, 1)); }
  // Keeps the first `size` characters.
  constexpr void Cut(std::size_t size) {
    length_ = static_cast<std::uint8_t>(std::min<std::size_t>(size, length_));
  }

  friend constexpr bool operator==(const Text255& a, const Text255& b) {
    return a.View() == b.View();
  }

 private:
  std::uint8_t length_ = 0;
  std::array<char, kCapacity> chars_{};
};

}  // namespace tolvane
