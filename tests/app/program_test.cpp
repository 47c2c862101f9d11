// The built program before it gets to the outbound: finding and reading its configuration.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/fake_platform.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::ChildRun;
using testing::WriteWholeFile;

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : dir_(temp_.Path() / "run") { fs::create_directories(dir_); }
  ChildResult Run(std::vector<std::string> env, std::vector<std::string> args = {}) {
    ChildRun run;
    run.Args = {TOLVANE_BINARY};
    run.Args.insert(run.Args.end(), args.begin(), args.end());
    run.Env = std::move(env);
    run.Env.emplace_back("TERM=dumb");
    run.Directory = dir_;
    return testing::RunChild(run);
  }
  testing::TemporaryDirectory temp_;
  fs::path dir_;
};

TEST_F(ProgramTest, WithoutAConfigurationFileExitsWithFileNotFound) {
  const ChildResult run = Run({});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err,
            " Problem Locating/Using Config File\n"
            " IO Error 2 Detected - ABORTING !!!!!\n"
            " **** File Not Found ****\n");
}

TEST_F(ProgramTest, OptionsAnswerWithoutARun) {
  const ChildResult help = Run({}, {"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_TRUE(help.Out.starts_with(
      "Usage: tolvane [--json PATH] [--html PATH] [--metrics PATH] [--help] [--version]\n"))
      << help.Out;
  EXPECT_NE(help.Out.find("TOLVANE_DRIVE_A..Z"), std::string::npos);
  EXPECT_NE(help.Out.find("man tolvane"), std::string::npos);
  EXPECT_EQ(help.Err, "");
  const ChildResult version = Run({}, {"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out, "tolvane 1.0.0\n");
  // Anything else is a usage error: no run, no configuration looked for.
  const ChildResult wrong = Run({}, {"--bulletins"});
  EXPECT_EQ(wrong.ExitCode, 64);
  EXPECT_EQ(wrong.Out, "");
  EXPECT_EQ(wrong.Err,
            "tolvane: unknown option '--bulletins'\n"
            "Usage: tolvane [--json PATH] [--html PATH] [--metrics PATH] [--help] [--version]\n");
}

TEST_F(ProgramTest, ConfigurationErrorsNameTheLine) {
  WriteWholeFile(dir_ / "TOLVANE.CFG", "MYZONE 2\nMYNET x\n");
  const ChildResult run = Run({});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, " Error In Config File At Line No: 2 - Item : MYNET nn\n");
}

TEST_F(ProgramTest, FindsTheFileThroughTolAndDriveMappingWhateverItsCase) {
  fs::create_directories(dir_ / "fido" / "cfg");
  WriteWholeFile(dir_ / "fido" / "cfg" / "tolvane.cfg", testing::CompleteConfig("\n"));
  const ChildResult run =
      Run({"TOL=c:\\FIDO\\CFG\\TOLVANE.CFG", "TOLVANE_DRIVE_C=" + dir_.string()});
  EXPECT_NE(run.Out.find(" Reading Configuration File : c:\\FIDO\\CFG\\TOLVANE.CFG\n"),
            std::string::npos)
      << run.Out;
}

TEST_F(ProgramTest, ADirectoryAsConfigurationIsAccessDenied) {
  fs::create_directories(dir_ / "TOLVANE.CFG");
  const ChildResult run = Run({});
  EXPECT_EQ(run.ExitCode, 5);
  EXPECT_NE(run.Err.find(" **** File Access Denied ****"), std::string::npos);
}

}  // namespace
}  // namespace tolvane
