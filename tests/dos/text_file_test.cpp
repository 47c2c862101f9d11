#include "dos/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/doubles.h"
#include "support/memory_host_fs.h"

namespace tolvane {
namespace {

std::vector<std::string> ReadAllLines(const std::string& contents) {
  MemoryEnvironment env;
  MemoryHostFs fs{"/bbs"};
  fs.AddFile("/bbs/F.TXT", contents);
  DosTextFile file;
  EXPECT_EQ(file.Open("F.TXT", env, fs), 0);
  std::vector<std::string> lines;
  bool at_end = false;
  do {
    Text255 line;
    EXPECT_EQ(file.ReadLine(&line), 0);
    lines.push_back(line.Str());
    EXPECT_EQ(file.AtEnd(&at_end), 0);
  } while (!at_end);
  EXPECT_EQ(file.Close(), 0);
  return lines;
}

TEST(DosTextFileTest, LineEndsAndEndOfFile) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string contents;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"", {""}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\x1A"
       "b\r\n",
       {"a"}},
      {"a\r\n\x1A"
       "b",
       {"a"}},
      {std::string(300, 'x') + "\r\nb", {std::string(255, 'x'), "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAllLines(c.contents), c.lines) << c.contents;
}

TEST(DosTextFileTest, FailuresAreDosNumbers) {
  MemoryEnvironment env;
  MemoryHostFs fs{"/bbs"};
  fs.AddFile("/bbs/F.TXT", "MYZONE 1\r\nMYNET 2\r\n");
  fs.InjectError(FsOp::kRead, "/bbs/F.TXT", EIO, 4);
  fs.InjectError(FsOp::kClose, "/bbs/F.TXT", EIO);
  DosTextFile file;
  ASSERT_EQ(file.Open("F.TXT", env, fs), 0);
  Text255 line;
  EXPECT_EQ(file.ReadLine(&line), 100);
  EXPECT_EQ(file.Close(), 101);
}

}  // namespace
}  // namespace tolvane
