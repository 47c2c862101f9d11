#include "format/bso_json.h"

#include <array>

#include "base/text.h"
#include "format/queue_json.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

using Json = nlohmann::ordered_json;

// As the rest of the JSON: null for a time without a date of four digits.
Json TimeText(const HostTime& t) {
  if (!IsoDated(t)) return nullptr;
  return IsoLocalTime(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.UtcOffset);
}

const char* FlavourName(BsoFlavour flavour) {
  switch (flavour) {
    case BsoFlavour::kHold:
      return "hold";
    case BsoFlavour::kNormal:
      return "normal";
    case BsoFlavour::kCrash:
      return "crash";
    case BsoFlavour::kDirect:
      return "direct";
    case BsoFlavour::kImmediate:
      return "immediate";
  }
  return "normal";
}

const char* KindName(BsoItemKind kind) {
  constexpr std::array<const char*, 6> kNames = {"netmail", "echomail", "packet",
                                                 "file",    "request",  "poll"};
  return kNames.at(static_cast<std::size_t>(kind));
}

const char* ActionName(FlowAction action) {
  constexpr std::array<const char*, 4> kNames = {"send", "truncate", "delete", "sent"};
  return kNames.at(static_cast<std::size_t>(action));
}

const char* ReasonName(BsoSkipReason reason) {
  constexpr std::array<const char*, 9> kNames = {"sent",          "missing",        "danglingLink",
                                                 "linkLoop",      "notRegularFile", "unreachable",
                                                 "unmappedDrive", "badPath",        "listedBefore"};
  return kNames.at(static_cast<std::size_t>(reason));
}

Json Outbounds(const QueueRow& row) {
  Json outbounds = Json::array();
  if (row.Dbridge) outbounds.push_back("dbridge");
  if (row.Bso >= 0) outbounds.push_back("bso");
  return outbounds;
}

Json Strings(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const std::string& text : texts) array.push_back(HostTextToUtf8(text));
  return array;
}

Json BusyObject(const BsoState& state) {
  if (!state.Busy) return nullptr;
  return Json{{"since", TimeText(state.BusySince)},
              {"pid", state.BusyPid ? Json(*state.BusyPid) : Json(nullptr)}};
}

Json HoldObject(const BsoState& state, const LocalDateTime& generated) {
  if (!state.Held) return nullptr;
  if (!state.HoldUntil) return Json{{"until", nullptr}, {"passed", nullptr}};
  return Json{{"until", TimeText(LocalHostTime(*state.HoldUntil))},
              {"passed", *state.HoldUntil <= generated.Seconds}};
}

Json TriesObject(const BsoState& state) {
  if (!state.HasTries) return nullptr;
  const BsoTries& tries = state.Tries;
  if (!tries.Valid) return Json{{"ok", nullptr}, {"failed", nullptr}, {"comment", nullptr}};
  return Json{
      {"ok", tries.Ok}, {"failed", tries.Failed}, {"comment", HostTextToUtf8(tries.Comment)}};
}

Json NotQueuedArray(const BsoDetails& details) {
  Json array = Json::array();
  for (const BsoSkipped& skipped : details.NotQueued) {
    array.push_back(Json{{"path", HostTextToUtf8(skipped.Path)},
                         {"flowFile", HostTextToUtf8(skipped.FlowFile)},
                         {"reason", ReasonName(skipped.Reason)}});
  }
  return array;
}

}  // namespace

std::string HostTextToUtf8(std::string_view text) {
  return IsValidUtf8(text) ? std::string(text) : Cp437ToUtf8(text);
}

const BsoDestination* BsoDestinationOf(const BsoQueue* bso, const QueueRow& row) {
  if (bso == nullptr || row.Bso < 0) return nullptr;
  return &bso->Destinations.at(static_cast<std::size_t>(row.Bso));
}

const BsoDetails* BsoDetailsOf(const BsoQueue* bso, const BsoDestination* destination) {
  if (bso == nullptr || destination == nullptr || destination->Details < 0) return nullptr;
  return &bso->Details.at(static_cast<std::size_t>(destination->Details));
}

Json BsoItemObject(const BsoItem& item) {
  Json object{{"name", HostTextToUtf8(BaseName(item.Path))},
              {"outbound", "bso"},
              {"path", HostTextToUtf8(item.Path)},
              {"kind", KindName(item.Kind)},
              {"flavour", item.Flavour ? Json(FlavourName(*item.Flavour)) : Json(nullptr)},
              {"size", item.Size},
              {"time", TimeText(item.Modified)}};
  if (!item.FlowFile.empty()) {
    object["flowFile"] = HostTextToUtf8(item.FlowFile);
    object["action"] = ActionName(item.Action);
  }
  return object;
}

void AddBsoMembers(Json& object, const QueueRow& row, const BsoDetails* details,
                   const LocalDateTime& generated) {
  const BsoDetails none;
  const BsoDetails& d = details != nullptr ? *details : none;
  object["outbounds"] = Outbounds(row);
  object["folders"] = Strings(d.Folders);
  object["busy"] = BusyObject(d.State);
  object["calling"] =
      d.State.Calling ? Json{{"since", TimeText(d.State.CallingSince)}} : Json(nullptr);
  object["hold"] = HoldObject(d.State, generated);
  object["tries"] = TriesObject(d.State);
  object["requests"] = Strings(d.Requests);
  object["notQueued"] = NotQueuedArray(d);
}

Json BsoWarningsArray(const BsoQueue& bso) {
  Json array = Json::array();
  for (const BsoWarning& warning : bso.Warnings) {
    array.push_back(Json{{"path", HostTextToUtf8(warning.Path)}, {"problem", warning.Problem}});
  }
  return array;
}

}  // namespace tolvane
