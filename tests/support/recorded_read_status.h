// A reader's status as the tests see it: the warnings it gave, in order, and a Ctrl-C
// that ends the read at a chosen check, as the run ends it.
#pragma once

#include <utility>
#include <vector>

#include "base/run_end.h"
#include "queue/read_status.h"

namespace tolvane {

class RecordedReadStatus final : public ReadStatus {
 public:
  static constexpr int kBreakExitCode = 255;

  void Warn(ReadWarning warning) override { warnings.push_back(std::move(warning)); }
  void CheckStop() override {
    if (++checks == break_at_check) EndRun(kBreakExitCode);
  }

  std::vector<ReadWarning> warnings;
  int checks = 0;
  int break_at_check = 0;  // when set, that check sees a Ctrl-C
};

}  // namespace tolvane
