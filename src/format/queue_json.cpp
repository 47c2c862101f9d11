#include "format/queue_json.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "base/version.h"
#include "format/bso_json.h"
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

std::string AddressText(const QueueRow& row) {
  const NodeAddress& a = row.Address;
  return std::to_string(ShownNumber(row, a.Zone)) + ":" + std::to_string(ShownNumber(row, a.Net)) +
         "/" + std::to_string(ShownNumber(row, a.Node)) + "." +
         std::to_string(ShownNumber(row, a.Point));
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

// The letters of the flavours set, in the bulletin's order H, N, C, I; direct, which
// shares the crash cell, after C.
Json Flavours(std::uint8_t flavours) {
  Json letters = Json::array();
  const std::array<std::pair<BsoFlavour, const char*>, 5> order = {{{BsoFlavour::kHold, "H"},
                                                                    {BsoFlavour::kNormal, "N"},
                                                                    {BsoFlavour::kCrash, "C"},
                                                                    {BsoFlavour::kDirect, "D"},
                                                                    {BsoFlavour::kImmediate, "I"}}};
  for (const auto& [flavour, letter] : order) {
    if ((flavours & FlavourBit(flavour)) != 0) letters.push_back(letter);
  }
  return letters;
}

Json FileObject(const QueuedFile& file) {
  return Json{{"name", Cp437ToUtf8(file.NameView())},
              {"outbound", file.Xmail ? "xmail" : "netmail"},
              {"size", file.Size},
              {"time", TimeText(file.Modified)}};
}

struct RowTotals {
  std::int64_t Size = 0;
  std::uint64_t Files = 0;
};

Json RowObject(const QueueRow& row, const QueueFiles& files, const BsoQueue* bso,
               const LocalDateTime& generated, RowTotals* totals) {
  const RowFiles found = FilesOfRow(row, files, bso);
  Json queue = Json::array();
  for (const QueuedFile* file : found.Dbridge) queue.push_back(FileObject(*file));
  if (found.Details != nullptr) {
    for (const BsoItem& item : found.Details->Items) queue.push_back(BsoItemObject(item));
  }
  totals->Size += found.Size;
  totals->Files += found.Count;
  const TimeSpan& span = found.Times;
  const NodeAddress& a = row.Address;
  Json object{{"address", AddressText(row)},
              {"zone", ShownNumber(row, a.Zone)},
              {"net", ShownNumber(row, a.Net)},
              {"node", ShownNumber(row, a.Node)},
              {"point", ShownNumber(row, a.Point)},
              {"netmail", Flavours(row.Netmail)},
              {"xmail", Flavours(row.Xmail)},
              {"fileAttach", row.FileAttach},
              {"size", found.Size},
              {"files", found.Count},
              {"oldest", TimeText(span.Oldest)},
              {"latest", TimeText(span.Latest)},
              {"waitingSeconds",
               Dated(span.Oldest) ? Json(generated.Seconds - span.Oldest.Seconds) : Json()},
              {"queue", std::move(queue)}};
  if (bso != nullptr) AddBsoMembers(object, row, found.Details, generated);
  return object;
}

}  // namespace

void TimeSpan::Take(const HostTime& time) {
  if (!Any || time.Seconds < Oldest.Seconds) Oldest = time;
  if (!Any || time.Seconds > Latest.Seconds) Latest = time;
  Any = true;
}

RowFiles FilesOfRow(const QueueRow& row, const QueueFiles& files, const BsoQueue* bso) {
  RowFiles found;
  const auto count = static_cast<std::size_t>(std::max<std::int16_t>(files.Count, 0));
  for (std::size_t i = 0; row.Dbridge && i < count && i < files.Files.size(); ++i) {
    const QueuedFile& file = files.Files.at(i);
    if (file.Address != row.Address) continue;
    found.Dbridge.push_back(&file);
    found.Size += file.Size;
    found.Times.Take(file.Modified);
  }
  found.Count = found.Dbridge.size();
  found.Bso = BsoDestinationOf(bso, row);
  found.Details = BsoDetailsOf(bso, found.Bso);
  if (found.Bso != nullptr) {
    found.Size += found.Bso->Size;
    found.Count += found.Bso->Files;
  }
  if (found.Details != nullptr && found.Details->Dated) {
    found.Times.Take(found.Details->Oldest);
    found.Times.Take(found.Details->Latest);
  }
  return found;
}

bool IsoDated(const HostTime& time) {
  return Dated(time);
}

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
  return QueueJson(BuildQueueRows(queue, BsoQueue{}), files, nullptr, own_address, generated);
}

std::string QueueJson(const std::vector<QueueRow>& rows, const QueueFiles& files,
                      const BsoQueue* bso, const NodeAddress& own_address,
                      const LocalDateTime& generated) {
  Json destinations = Json::array();
  RowTotals totals;
  std::int64_t netmail = 0;
  std::int64_t xmail = 0;
  std::int64_t attach = 0;
  for (const QueueRow& row : rows) {
    destinations.push_back(RowObject(row, files, bso, generated, &totals));
    netmail += CellsShown(row.Netmail);
    xmail += CellsShown(row.Xmail);
    attach += row.FileAttach ? 1 : 0;
  }
  Json document{
      {"program", kProgramName},
      {"version", kProgramVersion},
      {"generated", IsoLocalTime(generated.Year, generated.Month, generated.Day, generated.Hour,
                                 generated.Minute, generated.Second, generated.UtcOffset)},
      {"system", AddressText(own_address)},
      {"destinations", std::move(destinations)},
      {"totals",
       {{"destinations", rows.size()},
        {"netmail", netmail},
        {"xmail", xmail},
        {"fileAttach", attach},
        {"size", totals.Size},
        {"files", totals.Files}}}};
  if (bso != nullptr) document["warnings"] = BsoWarningsArray(*bso);
  return document.dump(2) + "\n";
}

}  // namespace tolvane
