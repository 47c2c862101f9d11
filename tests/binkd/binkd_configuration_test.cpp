// Reading where a binkd system's queues are from binkd's own configuration: a table of
// small configurations on the in-memory host, a table of the errors, each naming its file
// and line, and the configuration file of Debian's binkd package itself on the real disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "binkd/configuration.h"
#include "platform/posix_host_fs.h"
#include "support/child_process.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMain = "/etc/binkd/binkd.cfg";

// H, N, C, D or I.
char FlavourLetter(Flavour flavour) {
  return std::string_view("HNCDI").at(static_cast<std::size_t>(flavour));
}

// One line for each thing read: "domain <name>[=<alias of>] <outbound> <zone>",
// "filebox <root>", "brakebox <root>", "node <address>@<domain> <flavour letter> <box>",
// "warning <path> <error>".
std::vector<std::string> Describe(const BinkdQueues& queues) {
  std::vector<std::string> lines;
  for (const BinkdDomain& d : queues.Domains) {
    lines.push_back("domain " + d.Name + (d.AliasOf.empty() ? "" : "=" + d.AliasOf) + " " +
                    d.Outbound + " " + std::to_string(d.Zone));
  }
  if (!queues.FileBox.empty()) lines.push_back("filebox " + queues.FileBox);
  if (!queues.BrakeBox.empty()) lines.push_back("brakebox " + queues.BrakeBox);
  for (const BinkdNodeBox& n : queues.NodeBoxes) {
    lines.push_back("node " + AddressText(n.Address, AddressShown::kUnsigned) + "@" + n.Domain +
                    " " + FlavourLetter(n.BoxFlavour) + " " + n.Box);
  }
  for (const ReadWarning& w : queues.Warnings) {
    lines.push_back("warning " + w.Path + " " + std::to_string(w.Error) + (w.Shown ? "" : " json"));
  }
  return lines;
}

using Files = std::map<std::string, std::string>;

struct BinkdSystemFiles {
  MemoryHostFs fs;
  MemoryEnvironment env;
  explicit BinkdSystemFiles(const Files& files) {
    for (const auto& [path, text] : files) fs.AddFile(path, text);
  }
  BinkdRead Read() { return ReadBinkdConfiguration(kMain, env, fs); }
};

TEST(BinkdConfigurationTest, ReadsTheQueuesAsBinkdDoes) {
  struct Case {
    const char* what;
    Files files;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"each part of a queue, binkd's defaults filling in what a node line leaves out",
       {{kMain, R"(# binkd's own lines are passed over
sysname "Ivan's BBS"
loglevel 4
passwords /etc/binkd/passwords
domain fidonet /var/spool/ftn/outb/ 2
domain fido alias-for fidonet
address 2:5047/999@fidonet 2:5020/999.1
filebox /var/spool/ftn/boxes/
brakebox /var/spool/ftn/brake
node 2:5020/1 host pwd c /var/spool/ftn/box1
node 5020/2 - - - /var/spool/ftn/box2//
node 3 -nr -pipe "nc host 24554" -bw 10k/20k h;* - Hold /var/spool/ftn/box3
node 2:5020/4.1@fidonet - - i
node 2:5020/5@fido - - d /var/spool/ftn/box5
node nonsense host pwd
)"}},
       {"domain fidonet /var/spool/ftn/outb 2", "domain fido=fidonet /var/spool/ftn/outb 2",
        "filebox /var/spool/ftn/boxes", "brakebox /var/spool/ftn/brake",
        "node 2:5020/1.0@fidonet C /var/spool/ftn/box1",
        "node 2:5020/2.0@fidonet N /var/spool/ftn/box2",
        "node 2:5047/3.0@fidonet H /var/spool/ftn/box3",
        "node 2:5020/5.0@fidonet D /var/spool/ftn/box5"}},
      {"keywords in any case; later node lines change what earlier ones said",
       {{kMain, R"(DOMAIN FidoNet /o 2
Domain fsx /fsx 21
Address 2:1/1 21:1/100@fsx
NODE 2:1/2 - - d
node 2:1/2 - - - /b/old
node 2:1/2@FIDONET - - - /b/new
node 2:1/3 - - O /b/three
node 2:1/3 - - - /
node 21:1/4 - - F /b/four
FileBox /t1
filebox /t2
)"}},
       {"domain FidoNet /o 2", "domain fsx /fsx 21", "filebox /t2", "node 2:1/2.0@FidoNet D /b/new",
        "node 21:1/4.0@fsx N /b/four"}},
      {"relative paths and includes from the folder of the file that names them",
       {{kMain, "include sub/queues.inc\ninclude /etc/binkd/more.inc\n"},
        {"/etc/binkd/sub/queues.inc", "domain fidonet outb 2\ninclude boxes.inc\n"},
        {"/etc/binkd/sub/boxes.inc", "filebox ../boxes\n"},
        {"/etc/binkd/more.inc",
         "domain othernet /srv/other 21\ndomain other alias-for othernet\n"
         "domain oth alias-for other\n"}},
       {"domain fidonet /etc/binkd/sub/outb 2", "domain othernet /srv/other 21",
        "domain other=othernet /srv/other 21", "domain oth=othernet /srv/other 21",
        "filebox /etc/binkd/sub/../boxes"}},
      {"paths in DOS form through the drive mapping, found case-blind",
       {{kMain, R"(domain pascalnet d:\\fido\\outbound\\pascalne 115
domain fidonet x:\\outb 2
filebox d:\\FIDO\\boxes\\
brakebox d:\\nothere\\brake
address 115:1/1
node 115:1/2 - - c d:/fido/to2
)"},
        {"/srv/d/Fido/Outbound/.keep", ""},
        {"/srv/d/Fido/Boxes/.keep", ""}},
       {"domain pascalnet /srv/d/Fido/Outbound/pascalne 115", "domain fidonet  2",
        "filebox /srv/d/Fido/Boxes", "node 115:1/2.0@pascalnet C /srv/d/Fido/to2",
        R"(warning x:\outb 15)", R"(warning d:\nothere\brake 3)"}},
  };
  for (const Case& c : cases) {
    BinkdSystemFiles setup(c.files);
    setup.env.Set("TOLVANE_DRIVE_D", "/srv/d");
    const BinkdRead read = setup.Read();
    ASSERT_FALSE(read.Error) << c.what << ": " << BinkdErrorText(*read.Error);
    EXPECT_EQ(Describe(read.Queues), c.expected) << c.what;
  }
}

TEST(BinkdConfigurationTest, ErrorsNameTheFileAndLine) {
  struct Case {
    Files files;
    std::string file;
    std::uint32_t line;
    std::string problem;
  };
  const std::string d = "domain f /o 2\n";
  const std::string a = d + "address 2:1/1\n";
  std::vector<Case> cases = {
      {{}, kMain, 0, "cannot open it: No such file or directory"},
      {{{kMain, d + "include nothere.inc\n"}},
       kMain,
       2,
       "cannot open /etc/binkd/nothere.inc: No such file or directory"},
      {{{kMain, "include x:\\\\a.inc\n"}}, kMain, 1, "cannot open x:\\a.inc: Invalid Drive Number"},
      {{{kMain, "include binkd.cfg\n"}}, kMain, 1, "include loop: /etc/binkd/binkd.cfg is"},
      {{{kMain, d + "include a.inc\n"}, {"/etc/binkd/a.inc", "\ninclude /etc/binkd/binkd.cfg\n"}},
       "/etc/binkd/a.inc",
       2,
       "include loop"},
      {{{kMain, "include a.inc b.inc\n"}}, kMain, 1, "include takes one file name"},
      {{{kMain, "domain f /o\n"}}, kMain, 1, "domain takes 3 or 4 words"},
      {{{kMain, "domain f /o 0\n"}}, kMain, 1, "0: not a zone"},
      {{{kMain, "domain f /o 2x\n"}}, kMain, 1, "2x: not a zone"},
      {{{kMain, "domain f /o 65536\n"}}, kMain, 1, "65536: not a zone"},
      {{{kMain, "domain f /o.out 2\n"}}, kMain, 1, "o.out: an outbound's base folder"},
      {{{kMain, "domain f / 2\n"}}, kMain, 1, "names no outbound folder"},
      {{{kMain, d + "domain F /p 3\n"}}, kMain, 2, "F: domain named before"},
      {{{kMain, d + "domain g alias-for h\n"}}, kMain, 2, "h: no domain of that name"},
      {{{kMain, d + "domain g alias-for f x\n"}}, kMain, 2, "alias-for takes one domain"},
      {{{kMain, "address 2:1/1\n"}}, kMain, 1, "a domain line must come before"},
      {{{kMain, d + "address 2:1/1 1/2\n"}}, kMain, 2, "1/2: an address needs its zone"},
      {{{kMain, d + "address 2:1/x\n"}}, kMain, 2, "2:1/x: not an FTN address"},
      {{{kMain, a + "node 2:1/2 - - x /b\n"}}, kMain, 3, "x: not a flavour"},
      {{{kMain, a + "node 2:1/2 - - \"\" /b\n"}}, kMain, 3, ": not a flavour"},
      {{{kMain, a + "node 2:1/x - - c /b\n"}}, kMain, 3, "2:1/x: not an FTN address"},
      {{{kMain, a + "node - - - c /b\n"}}, kMain, 3, "the node line names no address"},
      {{{kMain, a + "node 2:1/2 h p c /b /i extra\n"}}, kMain, 3, "6 fields at most"},
      {{{kMain, d + "node 2:1/2 - - - /b\n"}}, kMain, 2, "an address line must come before"},
      {{{kMain, d + "filebox /a /b\n"}}, kMain, 2, "filebox takes one folder"},
      {{{kMain, d + "brakebox //\n"}}, kMain, 2, "brakebox names no folder"},
      {{{kMain, "sysname x\nloglevel 4\n"}}, kMain, 2, "no domain line"},
      {{{kMain, "domain f /o/outb 2\naddress 2:1/1\nnode 2:1/2 - - - /o/outb/\n"}},
       kMain,
       3,
       "the box of 2:1/2.0@f is the outbound of domain f"},
      // binkd reads a line of more than 1024 bytes as two lines.
      {{{kMain, std::string(1020, ' ') + "domain x /o 2\n"}}, kMain, 2, "no domain line"},
  };
  // Includes nested 9 deep: binkd allows 8.
  Files deep = {{kMain, d + "include i1.inc\n"}};
  for (int i = 1; i <= 9; ++i) {
    deep["/etc/binkd/i" + std::to_string(i) + ".inc"] =
        "include i" + std::to_string(i + 1) + ".inc\n";
  }
  cases.push_back({deep, "/etc/binkd/i8.inc", 1, "includes nested more than 8 deep"});
  for (const Case& c : cases) {
    BinkdSystemFiles setup(c.files);
    const BinkdRead read = setup.Read();
    const std::string first = c.files.empty() ? "" : c.files.begin()->second.substr(0, 60);
    ASSERT_TRUE(read.Error) << first;
    EXPECT_EQ(read.Error->File, c.file) << first;
    EXPECT_EQ(read.Error->Line, c.line) << first;
    EXPECT_NE(read.Error->Problem.find(c.problem), std::string::npos)
        << first << " gave: " << read.Error->Problem;
  }
}

TEST(BinkdConfigurationTest, AFileThatIsNoRegularFileIsNeverRead) {
  for (const bool fifo : {true, false}) {
    MemoryHostFs fs;
    fifo ? fs.AddOther(kMain) : fs.AddDirectory(kMain);
    const BinkdRead read = ReadBinkdConfiguration(kMain, MemoryEnvironment(), fs);
    ASSERT_TRUE(read.Error);
    EXPECT_EQ(BinkdErrorText(*read.Error).rfind(std::string(kMain) + ": cannot open it: ", 0), 0U)
        << BinkdErrorText(*read.Error);
  }
}

TEST(BinkdConfigurationTest, AFailedReadIsAnError) {
  BinkdSystemFiles setup(Files{{kMain, "domain f /o 2\n"}});
  setup.fs.InjectError(FsOp::kRead, kMain, EIO);
  const BinkdRead read = setup.Read();
  ASSERT_TRUE(read.Error);
  EXPECT_EQ(read.Error->Problem, std::string("cannot read ") + kMain + ": Input/output error");
}

// The configuration file of Debian's binkd package, copied with its paths pointed at a
// test folder, and with the sample lines for boxes that it keeps commented out taken in.
TEST(BinkdConfigurationTest, ReadsTheConfigurationOfDebiansBinkdPackage) {
  const fs::path packaged = "/etc/binkd/binkd.cfg";
  ASSERT_TRUE(fs::exists(packaged) && fs::exists("/etc/binkd/binkd.inc"))
      << "binkd is not installed: scripts/setup.sh installs it";
  const testing::TemporaryDirectory temp;
  const std::string top = temp.Path().string();
  std::string text = testing::ReadWholeFile(packaged);
  text = std::regex_replace(text, std::regex("/var/spool/ftn/"), top + "/spool/");
  text = std::regex_replace(text, std::regex("include /etc/binkd/binkd.inc"), "include binkd.inc");
  text = std::regex_replace(text, std::regex(R"(\n#(filebox|brakebox|node 5047/999) )"), "\n$1 ");
  testing::WriteWholeFile(temp.Path() / "binkd.cfg", text);
  fs::copy_file("/etc/binkd/binkd.inc", temp.Path() / "binkd.inc");
  for (const char* folder : {"spool/outb", "d/fido/outbound", "d/fido/t-mail/boxes",
                             "d/fido/brake/boxes", "d/fido/boxes/to999"}) {
    fs::create_directories(temp.Path() / folder);
  }
  MemoryEnvironment env;
  env.Set("TOLVANE_DRIVE_D", top + "/d");
  PosixHostFs host;
  const BinkdRead read = ReadBinkdConfiguration(top + "/binkd.cfg", env, host);
  ASSERT_FALSE(read.Error) << BinkdErrorText(*read.Error);
  const std::string outb = top + "/spool/outb 2";
  EXPECT_EQ(
      Describe(read.Queues),
      (std::vector<std::string>{
          "domain fidonet " + outb, "domain fido=fidonet " + outb, "domain fidorus=fidonet " + outb,
          "domain fido7=fidonet " + outb, "domain fidonet.org=fidonet " + outb,
          "domain fidonet.net=fidonet " + outb,
          "domain pascalnet " + top + "/d/fido/outbound/pascalne 115",
          "filebox " + top + "/d/fido/t-mail/boxes", "brakebox " + top + "/d/fido/brake/boxes",
          "node 2:5047/999.0@fidonet I " + top + "/d/fido/boxes/to999"}));
}

}  // namespace
}  // namespace tolvane
