// The built program, run as a sysop would: real directories, real environment.
#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "support/program_runner.h"

namespace tolvane {
namespace {

using testing::ProgramOptions;
using testing::RunProgram;
using testing::TempDir;

TEST(ProgramTest, WithoutAConfigurationFileExitsWithFileNotFound) {
  const TempDir dir;
  const auto run = RunProgram(ProgramOptions{dir.path(), {{"PATH", "/usr/bin:/bin"}}, {}});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            " Problem Locating/Using Config File\n"
            " IO Error 2 Detected - ABORTING !!!!!\n"
            " **** File Not Found ****\n");
}

TEST(ProgramTest, ConfigurationErrorsNameTheLine) {
  const TempDir dir;
  dir.Write("TOLVANE.CFG", "MYZONE 2\nMYNET x\n");
  const auto run = RunProgram(ProgramOptions{dir.path(), {}, {}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, " Error In Config File At Line No: 2 - Item : MYNET nn\n");
}

TEST(ProgramTest, FindsTheFileThroughTolAndDriveMappingWhateverItsCase) {
  const TempDir dir;
  dir.Write("fido/cfg/tolvane.cfg", testing::CompleteConfig("\n"));
  const auto run = RunProgram(ProgramOptions{
      dir.path(), {{"TOL", "c:\\FIDO\\CFG\\TOLVANE.CFG"}, {"TOLVANE_DRIVE_C", dir.path()}}, {}});
  EXPECT_EQ(run.out.rfind(" Reading Configuration File : c:\\FIDO\\CFG\\TOLVANE.CFG\n", 0), 0U)
      << run.out;
}

TEST(ProgramTest, ADirectoryAsConfigurationIsAccessDenied) {
  const TempDir dir;
  dir.Write("TOLVANE.CFG/inside", "");
  const auto run = RunProgram(ProgramOptions{dir.path(), {}, {}});
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_NE(run.err.find(" **** File Access Denied ****"), std::string::npos);
}

}  // namespace
}  // namespace tolvane
