#include "binkd/address.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace tolvane {
namespace {

constexpr std::uint32_t kLargest = 0xFFFF;

enum class TokenKind : std::uint8_t { kEnd, kSeparator, kNumber, kWord };

struct Token {
  TokenKind Kind = TokenKind::kEnd;
  char Separator = 0;
  std::uint32_t Number = 0;  // above kLargest when the digits say more
  std::string Word;
};

bool IsWordCharacter(char c) {
  return c == '.' || c == '-' || c == '_' || std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The tokens of `text`, or none when a character belongs to no token.
std::optional<std::vector<Token>> Tokens(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    Token token;
    const char c = text[i];
    if (c == ':' || c == '/' || c == '.' || c == '@') {
      token.Kind = TokenKind::kSeparator;
      token.Separator = c;
      ++i;
    } else if (c >= '0' && c <= '9') {
      token.Kind = TokenKind::kNumber;
      for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        token.Number =
            std::min(token.Number * 10 + static_cast<std::uint32_t>(text[i] - '0'), kLargest + 1);
      }
    } else if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
      // A word is cut at the domain's length; the rest is a token of its own.
      token.Kind = TokenKind::kWord;
      for (; i < text.size() && token.Word.size() < kMaxBinkdDomain && IsWordCharacter(text[i]);
           ++i) {
        token.Word.push_back(text[i]);
      }
    } else {
      return std::nullopt;
    }
    tokens.push_back(std::move(token));
  }
  tokens.emplace_back();
  return tokens;
}

class AddressParser {
 public:
  explicit AddressParser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::optional<BinkdAddressText> Parse() {
    if (IsNumber(0) && IsSeparator(1, ':')) {
      zone_ = Number();
      ++i_;
    }
    if (IsNumber(0) && IsSeparator(1, '/')) net_ = Number();
    if (IsSeparator(0, '/')) ++i_;
    if (IsNumber(0)) {
      node_ = Number();
    } else if (!IsSeparator(0, '.')) {
      return std::nullopt;
    }
    if (!Point() || !Domain() || At().Kind != TokenKind::kEnd) return std::nullopt;
    if (!node_ && !point_) return std::nullopt;
    if ((!address_.Domain.empty() && !zone_) || (zone_ && !net_) || (net_ && !node_)) {
      return std::nullopt;
    }
    if (Above(zone_) || Above(net_) || Above(node_) || Above(point_)) return std::nullopt;
    address_.Zone = Narrow(zone_);
    address_.Net = Narrow(net_);
    address_.Node = Narrow(node_);
    address_.Point = Narrow(point_).value_or(0);
    return address_;
  }

 private:
  [[nodiscard]] const Token& At(std::size_t ahead = 0) const {
    return tokens_[std::min(i_ + ahead, tokens_.size() - 1)];
  }
  [[nodiscard]] bool IsNumber(std::size_t ahead) const {
    return At(ahead).Kind == TokenKind::kNumber;
  }
  [[nodiscard]] bool IsSeparator(std::size_t ahead, char c) const {
    return At(ahead).Kind == TokenKind::kSeparator && At(ahead).Separator == c;
  }
  std::uint32_t Number() { return tokens_[i_++].Number; }

  bool Point() {
    if (!IsSeparator(0, '.')) return true;
    if (!IsNumber(1)) return false;
    ++i_;
    point_ = Number();
    return true;
  }

  bool Domain() {
    if (!IsSeparator(0, '@')) return true;
    if (At(1).Kind != TokenKind::kWord) return false;
    address_.Domain = At(1).Word;
    i_ += 2;
    return true;
  }

  static bool Above(const std::optional<std::uint32_t>& value) {
    return value && *value > kLargest;
  }
  static std::optional<std::uint16_t> Narrow(const std::optional<std::uint32_t>& value) {
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
  }

  std::vector<Token> tokens_;
  std::size_t i_ = 0;
  std::optional<std::uint32_t> zone_;
  std::optional<std::uint32_t> net_;
  std::optional<std::uint32_t> node_;
  std::optional<std::uint32_t> point_;
  BinkdAddressText address_;
};

}  // namespace

std::optional<BinkdAddressText> ParseBinkdAddress(std::string_view text) {
  std::optional<std::vector<Token>> tokens = Tokens(text);
  if (!tokens) return std::nullopt;
  return AddressParser(std::move(*tokens)).Parse();
}

}  // namespace tolvane
