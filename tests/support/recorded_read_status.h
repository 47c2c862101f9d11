// A reader's status as a test sees it: the warnings kept, the stops counted, and Ctrl-C
// at a stop of the test's choosing.
#pragma once

#include <utility>
#include <vector>

#include "queue/read_status.h"

namespace tolvane {

struct StopAsked {};

class RecordedReadStatus final : public ReadStatus {
 public:
  void Warn(ReadWarning warning) override { warnings.push_back(std::move(warning)); }
  void CheckStop() override {
    if (++checks == stop_at_check) throw StopAsked{};
  }

  std::vector<ReadWarning> warnings;
  int checks = 0;
  int stop_at_check = 0;  // when set, that check sees a Ctrl-C
};

}  // namespace tolvane
