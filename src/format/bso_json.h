// The BinkleyTerm-style outbound's part of the queue as JSON: its queued items, and the
// members that every destination of a run with BSO bases has (docs/json.md).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bso/queue.h"
#include "format/rows.h"
#include "platform/clock.h"

namespace tolvane {

// A row's BSO destination and its details; none where the row has none.
[[nodiscard]] const BsoDestination* BsoDestinationOf(const BsoQueue* bso, const QueueRow& row);
[[nodiscard]] const BsoDetails* BsoDetailsOf(const BsoQueue* bso,
                                             const BsoDestination* destination);

[[nodiscard]] nlohmann::ordered_json BsoItemObject(const BsoItem& item);
// outbounds, folders, busy, calling, hold, tries, requests and notQueued, appended.
void AddBsoMembers(nlohmann::ordered_json& object, const QueueRow& row, const BsoDetails* details,
                   const LocalDateTime& generated);
[[nodiscard]] nlohmann::ordered_json BsoWarningsArray(const BsoQueue& bso);

// A host text (a path, a comment) as a JSON string: UTF-8 stays as it is; a text that is
// not valid UTF-8 shows each byte as its code page 437 character.
[[nodiscard]] std::string HostTextToUtf8(std::string_view text);

}  // namespace tolvane
