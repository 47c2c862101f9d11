#include "screen/cp437.h"

#include <array>
#include <utility>

namespace tolvane {
namespace {

// clang-format off
constexpr std::array<char16_t, 32> kLowGlyphs = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};

constexpr std::array<char16_t, 128> kHighGlyphs = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0'};
// clang-format on

constexpr char kUnknown = '?';

// Stands for a byte that starts no valid UTF-8 sequence; no character has this value.
constexpr char32_t kBroken = 0x110000;

struct Utf8Form {
  std::size_t Length;
  char32_t Lead;   // the payload bits of the lead byte
  char32_t Least;  // the smallest code point this length may carry (no overlong forms)
};

// The sequence a lead byte starts; a length of 0 for a byte that starts none.
Utf8Form FormOf(unsigned char lead) {
  if (lead < 0x80) return {1, lead, 0};
  if ((lead & 0xE0U) == 0xC0) return {2, lead & 0x1FU, 0x80};
  if ((lead & 0xF0U) == 0xE0) return {3, lead & 0x0FU, 0x800};
  if ((lead & 0xF8U) == 0xF0) return {4, lead & 0x07U, 0x10000};
  return {0, 0, 0};
}

// The code point of the UTF-8 sequence at the start of `text`, and its length in bytes;
// kBroken and 1 where no valid sequence starts (a stray or missing continuation byte, an
// overlong form, a surrogate, beyond U+10FFFF).
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view text) {
  const Utf8Form form = FormOf(static_cast<unsigned char>(text[0]));
  if (form.Length == 0 || text.size() < form.Length) return {kBroken, 1};
  char32_t code = form.Lead;
  for (std::size_t i = 1; i < form.Length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0U) != 0x80) return {kBroken, 1};
    code = (code << 6U) | (next & 0x3FU);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (code < form.Least || surrogate || code > 0x10FFFF) return {kBroken, 1};
  return {code, form.Length};
}

// Box and shade characters, which the logo is made of, are in the upper half: it is
// searched first.
char Cp437FromUnicode(char32_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char>(code);
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i) {
    if (kHighGlyphs[i] == code) return static_cast<char>(0x80U + i);
  }
  for (std::size_t i = 0; i < kLowGlyphs.size(); ++i) {
    if (kLowGlyphs[i] == code) return static_cast<char>(i);
  }
  return code == U'\u2302' ? '\x7F' : kUnknown;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const auto [code, length] = DecodeUtf8(text);
    if (code == kBroken) return false;
    text.remove_prefix(length);
  }
  return true;
}

char32_t Cp437ToUnicode(std::uint8_t byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte == 0x7F) return U'\u2302';
  if (byte < 0x80) return byte;
  return kHighGlyphs[byte - 0x80U];
}

void AppendCp437AsUtf8(std::uint8_t byte, std::string* out) {
  const char32_t code = Cp437ToUnicode(byte);
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) AppendCp437AsUtf8(static_cast<std::uint8_t>(c), &out);
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const auto [code, length] = DecodeUtf8(utf8);
    out.push_back(Cp437FromUnicode(code));
    utf8.remove_prefix(length);
  }
  return out;
}

std::string HostTextToCp437(std::string_view text) {
  if (!IsValidUtf8(text)) return std::string(text);
  std::string out;
  while (!text.empty()) {
    const auto [code, length] = DecodeUtf8(text);
    // ASCII stays as it is, control bytes included: they show as the PC's glyphs.
    out.push_back(code < 0x80 ? text[0] : Cp437FromUnicode(code));
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace tolvane
