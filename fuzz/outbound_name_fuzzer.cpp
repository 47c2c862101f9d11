// Outbound name decoding and the listing's name rules on arbitrary names. The input's
// first byte picks the directory being scanned and the rest is the name as the
// listing would hand it over (an 8.3 name in real runs, anything here).
//
// What must hold for every name: only the two well-formed shapes with an accepted prefix
// are recorded, with the address that the base-36 rules give; any other name changes
// nothing but NameValid; a recorded entry carries at most the one flag that its prefix
// and directory allow; and the listing's "?-*.*" admits exactly the 8.3 names whose
// second character is a dash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dbridge/names.h"
#include "dbridge/queue_table.h"
#include "dos/find.h"

namespace {

using tolvane::NodeAddress;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The digit rules written out once more, on their own: either case of a letter counts
// 10 to 35, any byte that is no digit weighs its own value.
int ModelDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return c;
}

std::int16_t ModelTriple(std::string_view digits) {
  const auto at = [&](std::size_t i) {
    return i < digits.size() ? ModelDigit(static_cast<unsigned char>(digits[i])) : 0;
  };
  const int value = (1296 * at(0) + 36 * at(1) + at(2)) & 0xFFFF;
  return static_cast<std::int16_t>(value >= 0x8000 ? value - 0x10000 : value);
}

bool AcceptedPrefix(std::string_view name) {
  if (name.size() < 2 || name[1] != '-') return false;
  return name[0] == 'A' || name[0] == 'I' || name[0] == 'N' || name[0] == 'C' || name[0] == 'H';
}

bool NodeForm(std::string_view name) {
  return AcceptedPrefix(name) && name.size() == 12 && name.find('.') == 8;
}

bool PointForm(std::string_view name) {
  return AcceptedPrefix(name) && name.size() == 11 && name.substr(2, 6) == "POINT.";
}

void CheckDecoding(std::string_view name, bool xmail) {
  tolvane::NameDecodingState decoding;
  decoding.FoundEntry.Name = name;
  decoding.FoundEntry.Size = 1234;
  decoding.FoundEntry.Time = 0x1624B14FU;
  decoding.ScanningXmail = xmail;
  decoding.ScanningNetmail = !xmail;
  const NodeAddress before{-5, -6, -7, -8};
  decoding.DecodedAddress = before;
  decoding.NameText = "untouched";
  decoding.ExtensionText = "untouched";
  const NodeAddress own{2, 250, 12, 99};
  tolvane::DecodeOutboundName(decoding, own);

  if (name.size() > tolvane::Text255::kCapacity) return;  // the listing never gives such names
  Require(decoding.NameValid == (NodeForm(name) || PointForm(name)));
  if (!decoding.NameValid) {
    Require(decoding.DecodedAddress == before && decoding.NameText == "untouched" &&
            decoding.ExtensionText == "untouched");
    return;
  }
  const NodeAddress& got = decoding.DecodedAddress;
  if (PointForm(name)) {
    Require(decoding.PointName);
    Require(got.Zone == own.Zone && got.Net == own.Net && got.Node == own.Node &&
            got.Point == ModelTriple(name.substr(8)));
  } else {
    Require(!decoding.PointName);
    Require(got.Zone == ModelTriple(name.substr(2, 3)) &&
            got.Net == ModelTriple(name.substr(5, 3)) && got.Node == ModelTriple(name.substr(9)) &&
            got.Point == 0);
  }

  tolvane::QueueTable queue;
  tolvane::AddQueueEntry(queue, decoding);
  const tolvane::QueueEntry& entry = queue.Slots[0];
  Require(queue.ScanCount == 1 && entry.Address == got && entry.Size == 1234 &&
          entry.Latest == 0x1624B14FU);
  const int flags = entry.XmailH + entry.XmailN + entry.XmailC + entry.XmailI + entry.NetmailH +
                    entry.NetmailN + entry.NetmailC + entry.NetmailI + entry.FlagA;
  // An A- file in the netmail packet directory is recorded with no flag at all.
  Require(flags == (!xmail && name[0] == 'A' ? 0 : 1));
  if (xmail) Require(entry.NetmailH + entry.NetmailN + entry.NetmailC + entry.NetmailI == 0);
  if (!xmail) Require(entry.XmailH + entry.XmailN + entry.XmailC + entry.XmailI + entry.FlagA == 0);
}

std::string UpperAscii(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

void CheckListingRules(std::string_view name) {
  // Any pattern makes a mask without reading past either text.
  (void)tolvane::MakeDosMask(name);
  if (!tolvane::IsDosName(name)) return;
  const std::size_t dot = name.find('.');
  Require(dot == std::string_view::npos
              ? name.size() <= 8
              : dot >= 1 && dot <= 8 && name.size() - dot - 1 >= 1 && name.size() - dot - 1 <= 3 &&
                    name.find('.', dot + 1) == std::string_view::npos);
  const std::string upper = UpperAscii(name);
  const tolvane::DosMask outbound = tolvane::MakeDosMask("?-*.*");
  Require(tolvane::MatchesDosMask(outbound, upper) == (upper.size() >= 2 && upper[1] == '-'));
  Require(tolvane::MatchesDosMask(tolvane::MakeDosMask("*.*"), upper));
  Require(tolvane::MatchesDosMask(tolvane::MakeDosMask(upper), upper));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool xmail = (data[0] & 1U) != 0;
  const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckDecoding(name, xmail);
  CheckListingRules(name);
  (void)tolvane::Base36Triple(name);
  return 0;
}
