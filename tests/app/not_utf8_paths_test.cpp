// The built program with host paths whose bytes are not UTF-8, in each place a run shows
// one: the whole path is then shown one code page 437 glyph a byte (in line mode, each
// glyph in UTF-8), never passed on raw and never replaced by "?".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/bbs_system.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;

constexpr const char* kAddress = "MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\n";

// The glyphs of the bytes used below, in UTF-8.
constexpr const char* kPhi = "\xCF\x86";           // 0xED
constexpr const char* kAAcute = "\xC3\xA1";        // 0xA0
constexpr const char* kCCedilla = "\xC3\x87";      // 0x80
constexpr const char* kCorner = "\xE2\x94\x94";    // 0xC0
constexpr const char* kGuillemet = "\xC2\xBB";     // 0xAF
constexpr const char* kDegree = "\xC2\xB0";        // 0xF8
constexpr const char* kECircumflex = "\xC3\xAA";   // 0x88
constexpr const char* kIntegral = "\xE2\x8C\xA1";  // 0xF5

class NotUtf8PathsTest : public ::testing::Test {
 protected:
  ChildResult Run(const fs::path& config, const std::string& directories,
                  const fs::path& where) const {
    testing::WriteWholeFile(config, kAddress + directories);
    testing::ChildRun run = bbs_.Command();
    run.Env[0] = "TOL=" + config.string();
    run.Directory = where;
    return testing::RunChild(run);
  }
  [[nodiscard]] fs::path Top() const { return bbs_.Config().parent_path(); }

  testing::BbsSystem bbs_;
};

// A surrogate in the configuration's name, an overlong form in an outbound directory's,
// a five-byte form in the output directory's, a byte that starts no form in the current
// directory's, a stray continuation byte in a directory that is missing.
TEST_F(NotUtf8PathsTest, EachShownPathIsOneGlyphAByte) {
  bbs_.Queue("PKT", "N-00206Y.064", 50);
  fs::create_directory(bbs_.Outbound("X\xC0\xAF"));
  fs::create_directory(bbs_.Bulletins() / "\xF8\x88\x80\x80\x80");
  const fs::path config = Top() / "cfg\xED\xA0\x80.cfg";
  const ChildResult named = Run(config,
                                "TOLX C:\\DB\\X\xC0\xAF\r\nTOLP C:\\DB\\PKT\r\n"
                                "OUTDIR C:\\BBS\\\xF8\x88\x80\x80\x80\r\n",
                                Top());
  ASSERT_EQ(named.ExitCode, 0) << named.Err;
  const std::string five = std::string(kDegree) + kECircumflex + kCCedilla + kCCedilla + kCCedilla;
  for (const std::string& line : {
           " Reading Configuration File : " + Top().string() + "/cfg" + kPhi + kAAcute + kCCedilla +
               ".cfg\n",
           " No Outbounds In Directory C:\\DB\\X" + std::string(kCorner) + kGuillemet + "\\\n",
           " Creating C:\\BBS\\" + five + "\\Tolvane.A?? Files\n",
       }) {
    EXPECT_NE(named.Out.find(line), std::string::npos) << line << "\nin:\n" << named.Out;
  }

  const fs::path here = Top() / "here\xF5";
  fs::create_directory(here);
  const ChildResult current = Run(config, "TOLX C:\\DB\\OUT\r\nTOLP C:\\DB\\PKT\r\n", here);
  ASSERT_EQ(current.ExitCode, 0) << current.Err;
  const std::string line = " Using : " + Top().string() + "/here" + kIntegral + "\n";
  EXPECT_NE(current.Out.find(line), std::string::npos) << line << "\nin:\n" << current.Out;

  const ChildResult missing = Run(config, "TOLX C:\\DB\\NONE\x80\r\nTOLP C:\\DB\\PKT\r\n", Top());
  EXPECT_EQ(missing.ExitCode, 3);
  EXPECT_EQ(missing.Err, " Path Not Found C:\\DB\\NONE" + std::string(kCCedilla) + "\\\n");
}

}  // namespace
}  // namespace tolvane
