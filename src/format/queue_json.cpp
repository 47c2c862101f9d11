#include "format/queue_json.h"

#include <array>
#include <optional>
#include <string>

#include "base/version.h"
#include "format/date_text.h"
#include "format/host_text.h"
#include "format/json_writer.h"
#include "queue/collecting.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

std::optional<std::string> TimeText(const HostTime& time) {
  if (!HasIsoDate(time)) return std::nullopt;
  return IsoTimeText(time);
}

// The letters of the flavours set, in the bulletin's order H, N, C, I; direct, which
// shares the crash cell, after C.
void Flavours(JsonWriter& json, std::string_view name, FlavourSet flavours) {
  constexpr std::array<std::pair<Flavour, const char*>, 5> kOrder = {{{Flavour::kHold, "H"},
                                                                      {Flavour::kNormal, "N"},
                                                                      {Flavour::kCrash, "C"},
                                                                      {Flavour::kDirect, "D"},
                                                                      {Flavour::kImmediate, "I"}}};
  json.Key(name);
  json.StartArray();
  for (const auto& [flavour, letter] : kOrder) {
    if (Has(flavours, flavour)) json.String(letter);
  }
  json.EndArray();
}

const char* FlavourName(Flavour flavour) {
  constexpr std::array<const char*, kFlavourCount> kNames = {"hold", "normal", "crash", "direct",
                                                             "immediate"};
  return kNames.at(static_cast<std::size_t>(flavour));
}

const char* KindName(ItemKind kind) {
  constexpr std::array<const char*, 6> kNames = {"netmail", "echomail", "packet",
                                                 "file",    "request",  "poll"};
  return kNames.at(static_cast<std::size_t>(kind));
}

const char* ActionName(FlowAction action) {
  constexpr std::array<const char*, 4> kNames = {"send", "truncate", "delete", "sent"};
  return kNames.at(static_cast<std::size_t>(action));
}

const char* ReasonName(SkipReason reason) {
  constexpr std::array<const char*, 9> kNames = {"sent",          "missing",        "danglingLink",
                                                 "linkLoop",      "notRegularFile", "unreachable",
                                                 "unmappedDrive", "badPath",        "listedBefore"};
  return kNames.at(static_cast<std::size_t>(reason));
}

const char* StyleName(BoxStyle style) {
  constexpr std::array<const char*, 5> kNames = {"", "tmailShort", "tmailLong", "brake", "node"};
  return kNames.at(static_cast<std::size_t>(style));
}

void ItemObject(JsonWriter& json, const QueueItem& item) {
  json.StartObject();
  json.Key("name");
  json.String(ItemNameText(item.Origin, item.Path));
  json.Key("outbound");
  if (item.Origin == ItemOrigin::kXmail || item.Origin == ItemOrigin::kNetmail) {
    json.String(item.Origin == ItemOrigin::kXmail ? "xmail" : "netmail");
  } else {
    json.String(item.Origin == ItemOrigin::kBox ? "box" : "bso");
    json.Key("path");
    json.String(HostTextToUtf8(item.Path));
    json.Key("kind");
    json.String(KindName(item.Kind));
    json.Member("flavour", item.ItemFlavour
                               ? std::optional<std::string>(FlavourName(*item.ItemFlavour))
                               : std::nullopt);
  }
  json.Key("size");
  json.Number(item.Size);
  json.Member("time", TimeText(item.Modified));
  if (!item.FlowFile.empty()) {
    json.Key("flowFile");
    json.String(HostTextToUtf8(item.FlowFile));
    json.Key("action");
    json.String(ActionName(item.Action));
  }
  if (item.Origin == ItemOrigin::kBox) {
    json.Key("box");
    json.String(HostTextToUtf8(item.Box));
    json.Key("style");
    json.String(StyleName(item.Style));
  }
  json.EndObject();
}

// The records of one kind of a row, as an array; `each` writes one.
template <typename Each>
int DetailArray(JsonWriter& json, std::string_view name, const QueueView& view,
                const Destination& row, DetailKind kind, Each each) {
  json.Key(name);
  json.StartArray();
  int error = 0;
  if (view.Details != nullptr) {
    error = view.Details->ForEach(row.Details, [&](const Detail& detail) {
      if (detail.Kind == kind) each(detail);
    });
  }
  json.EndArray();
  return error;
}

void Outbounds(JsonWriter& json, const Destination& row) {
  json.Key("outbounds");
  json.StartArray();
  if ((row.Outbounds & static_cast<OutboundSet>(Outbound::kDbridge)) != 0) json.String("dbridge");
  if ((row.Outbounds & static_cast<OutboundSet>(Outbound::kBso)) != 0) json.String("bso");
  if ((row.Outbounds & static_cast<OutboundSet>(Outbound::kBox)) != 0) json.String("box");
  json.EndArray();
}

void StateMembers(JsonWriter& json, const MailerState& state, const LocalDateTime& generated) {
  json.Key("busy");
  if (state.BusySince) {
    json.StartObject();
    json.Member("since", TimeText(*state.BusySince));
    json.Key("pid");
    state.BusyPid ? json.Number(*state.BusyPid) : json.Null();
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("calling");
  if (state.CallingSince) {
    json.StartObject();
    json.Member("since", TimeText(*state.CallingSince));
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("hold");
  if (state.Held) {
    json.StartObject();
    json.Member("until",
                state.HoldUntil ? TimeText(LocalHostTime(*state.HoldUntil)) : std::nullopt);
    json.Key("passed");
    state.HoldUntil ? json.Bool(*state.HoldUntil <= generated.Seconds) : json.Null();
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("tries");
  if (state.Tries) {
    const SessionTries& tries = *state.Tries;
    json.StartObject();
    json.Key("ok");
    tries.Valid ? json.Number(tries.Ok) : json.Null();
    json.Key("failed");
    tries.Valid ? json.Number(tries.Failed) : json.Null();
    json.Member("comment",
                tries.Valid ? std::optional(HostTextToUtf8(tries.Comment)) : std::nullopt);
    json.EndObject();
  } else {
    json.Null();
  }
}

int MailerMembers(JsonWriter& json, const QueueView& view, const Destination& row) {
  Outbounds(json, row);
  json.Key("domains");
  json.StartArray();
  for (const std::string_view domain : DomainNames(view, row)) json.String(HostTextToUtf8(domain));
  json.EndArray();
  int error = DetailArray(json, "folders", view, row, DetailKind::kFolder,
                          [&](const Detail& d) { json.String(HostTextToUtf8(d.Text)); });
  StateMembers(json, *row.State, view.Generated);
  if (error == 0) {
    error = DetailArray(json, "requests", view, row, DetailKind::kRequest,
                        [&](const Detail& d) { json.String(HostTextToUtf8(d.Text)); });
  }
  if (error == 0) {
    error = DetailArray(json, "notQueued", view, row, DetailKind::kSkipped, [&](const Detail& d) {
      json.StartObject();
      json.Key("path");
      json.String(HostTextToUtf8(d.Skipped.Path));
      json.Key("flowFile");
      json.String(HostTextToUtf8(d.Skipped.FlowFile));
      json.Key("reason");
      json.String(ReasonName(d.Skipped.Reason));
      json.EndObject();
    });
  }
  return error;
}

void Figures(JsonWriter& json, const Destination& row, const LocalDateTime& generated) {
  json.Key("address");
  json.String(AddressText(row.Address, row.Shown));
  constexpr std::array<const char*, 4> kParts = {"zone", "net", "node", "point"};
  const std::array<std::uint16_t, 4> values = {row.Address.Zone, row.Address.Net, row.Address.Node,
                                               row.Address.Point};
  for (std::size_t i = 0; i < kParts.size(); ++i) {
    json.Key(kParts.at(i));
    json.Number(ShownNumber(values.at(i), row.Shown));
  }
  Flavours(json, "netmail", row.Netmail);
  Flavours(json, "xmail", row.Xmail);
  json.Key("fileAttach");
  json.Bool(row.FileAttach);
  json.Key("size");
  json.Number(row.Size);
  json.Key("files");
  json.Unsigned(row.Files);
  json.Member("oldest", TimeText(row.Times.Oldest));
  json.Member("latest", TimeText(row.Times.Latest));
  json.Key("waitingSeconds");
  const auto waiting = WaitingSeconds(row, generated.Seconds);
  if (waiting.has_value() && HasIsoDate(row.Times.Oldest)) {
    json.Number(*waiting);
  } else {
    json.Null();
  }
}

// What the nodelist says of a row's system, its text in code page 437.
void NodeObject(JsonWriter& json, const std::optional<NodeInfo>& node) {
  json.Key("nodelistEntry");
  if (!node) {
    json.Null();
    return;
  }
  json.StartObject();
  json.Key("name");
  json.String(Cp437ToUtf8(node->Name()));
  json.Key("location");
  json.String(Cp437ToUtf8(node->Location()));
  json.Key("sysop");
  json.String(Cp437ToUtf8(node->Sysop()));
  const std::string_view keyword = NodeStatusKeyword(node->Status);
  json.Member("status", keyword.empty() ? std::nullopt : std::optional(std::string(keyword)));
  json.Key("list");
  json.String(node->From == NodeListKind::kPointlist ? "pointlist" : "nodelist");
  json.Key("boss");
  json.Bool(node->Boss);
  json.EndObject();
}

int RowObject(JsonWriter& json, const QueueView& view, const Destination& row) {
  json.StartObject();
  Figures(json, row, view.Generated);
  json.Key("stale");
  json.Bool(IsStale(row, view.Generated.Seconds, view.StaleDays));
  NodeObject(json, row.Node);
  int error = DetailArray(json, "queue", view, row, DetailKind::kItem,
                          [&](const Detail& d) { ItemObject(json, d.Item); });
  if (error == 0 && view.MailerStates) error = MailerMembers(json, view, row);
  json.EndObject();
  return error;
}

void Totals(JsonWriter& json, const QueueView& view) {
  const QueueTotals& totals = view.Totals;
  json.Key("totals");
  json.StartObject();
  json.Key("destinations");
  json.Unsigned(view.Rows.size());
  json.Key("netmail");
  json.Number(totals.NetmailCells);
  json.Key("xmail");
  json.Number(totals.XmailCells);
  json.Key("fileAttach");
  json.Number(totals.FileAttach);
  json.Key("size");
  json.Number(totals.Size);
  json.Key("files");
  json.Unsigned(totals.Files);
  json.EndObject();
}

void Warnings(JsonWriter& json, const QueueView& view) {
  json.Key("warnings");
  json.StartArray();
  for (const ReadWarning& warning : view.Warnings) {
    json.StartObject();
    json.Key("path");
    json.String(HostTextToUtf8(warning.Path));
    json.Key("problem");
    json.String(warning.Problem);
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace

int WriteQueueJson(const QueueView& view, ByteSink& sink) {
  JsonWriter json(sink);
  json.StartObject();
  json.Key("program");
  json.String(kProgramName);
  json.Key("version");
  json.String(kProgramVersion);
  json.Key("generated");
  json.String(IsoTimeText(view.Generated));
  json.Key("system");
  json.String(AddressText(view.OwnAddress));
  json.Key("staleDays");
  json.Number(view.StaleDays);
  json.Member("nodelist", view.NodelistPath.empty()
                              ? std::nullopt
                              : std::optional(HostTextToUtf8(view.NodelistPath)));
  json.Member("pointlist", view.PointlistPath.empty()
                               ? std::nullopt
                               : std::optional(HostTextToUtf8(view.PointlistPath)));
  json.Key("destinations");
  json.StartArray();
  int error = 0;
  for (const Destination& row : view.Rows) {
    if (error == 0) error = RowObject(json, view, row);
  }
  json.EndArray();
  Totals(json, view);
  // A D'Bridge outbound alone warns of nothing; its lists may.
  if (view.MailerStates || !view.Warnings.empty()) Warnings(json, view);
  json.EndObject();
  json.Finish();
  return error;
}

}  // namespace tolvane
