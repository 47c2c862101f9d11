// Two binkd systems on 127.0.0.1 for the session tests: A, 2:250/1, calls B, 2:250/2,
// which holds the session at the first file it receives until the test lets it go on.
// binkd is no test double: where it is missing the tests fail (the test command's set-up
// installs it). Either way a test ends, it leaves no binkd, no session and no hold script
// behind. Only the tests include it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/binkd.h"
#include "support/child_process.h"

namespace tolvane::testing {

class BinkdPairTest : public ::testing::Test {
 protected:
  static constexpr int kSeconds = 30;  // the bound of every wait

  // Writes both systems, with the lines a derived fixture adds to A's configuration.
  void SetUp() override {
    ASSERT_FALSE(BinkdProgram().empty())
        << "binkd is not installed (scripts/setup.sh test installs it)";
    a_ = {"2:250/1", 2, temp_.Path() / "a", FreeTcpPort(), {}, {}};
    a_.ExtraLines = LinesOfA();
    b_ = {"2:250/2", 2, temp_.Path() / "b", FreeTcpPort(), {}, {hold_.ExecLine("*")}};
    a_.Links = {BinkdLink{"2:250/2", b_.Port, "secret"}};
    b_.Links = {BinkdLink{"2:250/1", 0, "secret"}};
    WriteBinkdSystem(a_);
    WriteBinkdSystem(b_);
  }

  // Lines of A's configuration beyond its address, folders and link; A's root is known.
  [[nodiscard]] virtual std::vector<std::string> LinesOfA() const { return {}; }

  // B listening, A calling it, and B holding the session at its first file; A's busy flag
  // for B is in A's outbound.
  void StartHeldSession() {
    b_run_.emplace(std::vector<std::string>{"-s", b_.Config().string()}, b_.Root / "binkd.out");
    ASSERT_TRUE(WaitUntilListening(b_.Port, kSeconds)) << b_run_->Output() << Logs();
    a_run_.emplace(std::vector<std::string>{"-p", a_.Config().string()}, a_.Root / "binkd.out");
    ASSERT_TRUE(hold_.WaitUntilHeld(kSeconds)) << Logs();
    ASSERT_TRUE(std::filesystem::exists(a_.Outbound() / "00fa0002.bsy")) << Logs();
  }

  // The session goes on; A sends, ends once nothing is left that it may call, and B is
  // ended; neither leaves a process behind.
  void FinishSession() {
    hold_.Release();
    const std::optional<int> status = a_run_->WaitForExit(kSeconds);
    ASSERT_TRUE(status.has_value()) << Logs();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << Logs();
    b_run_->End();
    EXPECT_TRUE(a_run_->GroupGone());
    EXPECT_TRUE(b_run_->GroupGone());
  }

  [[nodiscard]] std::string Logs() const {
    return "\nA's log:\n" + ReadWholeFile(a_.Log()) + "\nB's log:\n" + ReadWholeFile(b_.Log());
  }

  TemporaryDirectory temp_;
  SessionHold hold_{temp_.Path() / "hold"};
  BinkdSystem a_;
  BinkdSystem b_;
  std::optional<BinkdProcess> b_run_;
  std::optional<BinkdProcess> a_run_;
};

}  // namespace tolvane::testing
