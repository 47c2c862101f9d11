#include "report/queue_json.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "base/version.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;

std::string AddressText(const NodeAddress& a) {
  return std::to_string(a.Zone) + ":" + std::to_string(a.Net) + "/" + std::to_string(a.Node) + "." +
         std::to_string(a.Point);
}

// A date in four digits, as ISO 8601 writes it. Beyond that the host could not tell the
// date (kYearBeforeDates, kYearAfterDates) or gave one no reader expects: no value is
// invented for it.
bool Dated(const HostTime& t) {
  constexpr int kLastYear = 9999;
  return t.Year >= 0 && t.Year <= kLastYear;
}

Json TimeText(const HostTime& t) {
  if (!Dated(t)) return nullptr;
  return IsoLocalTime(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.UtcOffset);
}

// The letters of the flags set, in the bulletin's order H, N, C, I.
Json Flavours(std::uint8_t h, std::uint8_t n, std::uint8_t c, std::uint8_t i) {
  Json letters = Json::array();
  const std::array<std::pair<std::uint8_t, const char*>, 4> flags = {
      {{h, "H"}, {n, "N"}, {c, "C"}, {i, "I"}}};
  for (const auto& [flag, letter] : flags) {
    if (flag != 0) letters.push_back(letter);
  }
  return letters;
}

Json FileObject(const QueuedFile& file) {
  return Json{{"name", Cp437ToUtf8(file.NameView())},
              {"outbound", file.Xmail ? "xmail" : "netmail"},
              {"size", file.Size},
              {"time", TimeText(file.Modified)}};
}

// The files folded into one row, in the order they were listed.
std::vector<const QueuedFile*> FilesOf(const QueueEntry& row, const QueueFiles& files) {
  std::vector<const QueuedFile*> found;
  for (std::int16_t i = 0; i < files.Count; ++i) {
    const QueuedFile& file = files.Files.at(static_cast<std::size_t>(i));
    if (file.Address == row.Address) found.push_back(&file);
  }
  return found;
}

Json RowObject(const QueueEntry& row, const QueueFiles& files, const LocalDateTime& generated,
               std::int64_t* total_size) {
  const std::vector<const QueuedFile*> folded = FilesOf(row, files);
  std::int64_t size = 0;
  const QueuedFile* oldest = nullptr;
  const QueuedFile* latest = nullptr;
  Json queue = Json::array();
  for (const QueuedFile* file : folded) {
    size += file->Size;
    if (oldest == nullptr || file->Modified.Seconds < oldest->Modified.Seconds) oldest = file;
    if (latest == nullptr || file->Modified.Seconds > latest->Modified.Seconds) latest = file;
    queue.push_back(FileObject(*file));
  }
  *total_size += size;
  const HostTime first = oldest != nullptr ? oldest->Modified : HostTime{};
  const HostTime last = latest != nullptr ? latest->Modified : HostTime{};
  return Json{{"address", AddressText(row.Address)},
              {"zone", row.Address.Zone},
              {"net", row.Address.Net},
              {"node", row.Address.Node},
              {"point", row.Address.Point},
              {"netmail", Flavours(row.NetmailH, row.NetmailN, row.NetmailC, row.NetmailI)},
              {"xmail", Flavours(row.XmailH, row.XmailN, row.XmailC, row.XmailI)},
              {"fileAttach", row.FlagA != 0},
              {"size", size},
              {"files", folded.size()},
              {"oldest", TimeText(first)},
              {"latest", TimeText(last)},
              {"waitingSeconds", Dated(first) ? Json(generated.Seconds - first.Seconds) : Json()},
              {"queue", std::move(queue)}};
}

}  // namespace

std::string IsoLocalTime(int year, int month, int day, int hour, int minute, int second,
                         int utc_offset) {
  const char sign = utc_offset < 0 ? '-' : '+';
  const int offset = std::abs(utc_offset);
  std::array<char, 64> text{};
  int length = std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                             year, month, day, hour, minute, second, sign, offset / kSecondsPerHour,
                             offset % kSecondsPerHour / kSecondsPerMinute);
  // An offset of whole minutes is the rule; local mean times of old have seconds too.
  if (offset % kSecondsPerMinute != 0 && length > 0) {
    length += std::snprintf(text.data() + length, text.size() - static_cast<std::size_t>(length),
                            ":%02d", offset % kSecondsPerMinute);
  }
  return {text.data(), static_cast<std::size_t>(std::max(length, 0))};
}

std::string QueueJson(const QueueTable& queue, const QueueFiles& files,
                      const NodeAddress& own_address, const LocalDateTime& generated) {
  Json destinations = Json::array();
  std::int64_t total_size = 0;
  int netmail = 0;
  int xmail = 0;
  int attach = 0;
  const auto rows = static_cast<std::size_t>(std::max<std::int16_t>(queue.EntryCount, 0));
  for (std::size_t i = 0; i < rows && i < queue.Slots.size(); ++i) {
    const QueueEntry& row = queue.Slots.at(i);
    destinations.push_back(RowObject(row, files, generated, &total_size));
    netmail += row.NetmailH + row.NetmailN + row.NetmailC + row.NetmailI;
    xmail += row.XmailH + row.XmailN + row.XmailC + row.XmailI;
    attach += row.FlagA;
  }
  const Json document{
      {"program", kProgramName},
      {"version", kProgramVersion},
      {"generated", IsoLocalTime(generated.Year, generated.Month, generated.Day, generated.Hour,
                                 generated.Minute, generated.Second, generated.UtcOffset)},
      {"system", AddressText(own_address)},
      {"destinations", std::move(destinations)},
      {"totals",
       {{"destinations", rows},
        {"netmail", netmail},
        {"xmail", xmail},
        {"fileAttach", attach},
        {"size", total_size},
        {"files", files.Count}}}};
  return document.dump(2) + "\n";
}

}  // namespace tolvane
