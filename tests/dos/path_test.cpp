#include "dos/path.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "dos/error.h"
#include "dos/text_file.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"

namespace tolvane {
namespace {

class DosPathTest : public ::testing::Test {
 protected:
  DosPathTest() {
    env.Set("TOLVANE_DRIVE_C", "/srv/dos");
    fs.AddFile("/srv/dos/db/out/n-00q01r.00a", "x");
    fs.AddFile("/srv/fido/tolvane.cfg", "x");
    fs.AddFile("/srv/fido/TOLVANE.cfg", "x");
    fs.AddFile("/bbs/local.cfg", "x");
    fs.AddFile("/bbs/Trail ", "x");
  }
  ResolvedPath Resolve(std::string_view path) { return ResolveDosPath(path, env, fs); }

  MemoryEnvironment env;
  MemoryHostFs fs{"/bbs"};
};

TEST_F(DosPathTest, ResolvesSeparatorsDrivesAndCase) {
  struct Case {
    const char* dos;
    const char* host;
  };
  for (const Case c : {
           Case{"C:\\DB\\OUT\\N-00Q01R.00A", "/srv/dos/db/out/n-00q01r.00a"},
           Case{"c:/db//out/", "/srv/dos/db/out"},
           Case{"C:DB", "/srv/dos/db"},
           Case{"C:", "/srv/dos"},
           Case{"\\SRV\\FIDO\\TOLVANE.CFG", "/srv/fido/TOLVANE.cfg"},  // first in byte order
           Case{"/srv/fido/tolvane.cfg", "/srv/fido/tolvane.cfg"},     // as written first
           Case{"LOCAL.CFG", "local.cfg"},
           Case{"LOCAL.CFG  ", "local.cfg"},  // trailing blanks dropped
           Case{"Trail ", "Trail "},          // as written first
           Case{"", "."},
       }) {
    const ResolvedPath r = Resolve(c.dos);
    EXPECT_EQ(r.Error, 0) << c.dos;
    EXPECT_TRUE(r.Found) << c.dos;
    EXPECT_EQ(r.HostPath, c.host) << c.dos;
  }
}

TEST_F(DosPathTest, MissingPartsAndDrives) {
  const ResolvedPath missing_file = Resolve("C:\\DB\\OUT\\NEW.TXT");
  EXPECT_EQ(missing_file.Error, 0);
  EXPECT_FALSE(missing_file.Found);
  EXPECT_EQ(missing_file.HostPath, "/srv/dos/db/out/NEW.TXT");  // created as given
  EXPECT_EQ(Resolve("C:\\NOPE\\NEW.TXT").Error, dos_error::kPathNotFound);
  EXPECT_EQ(Resolve("D:\\X").Error, dos_error::kInvalidDrive);
  env.Set("TOLVANE_DRIVE_d", "/srv");  // only an upper-case letter counts
  EXPECT_EQ(Resolve("d:\\X").Error, dos_error::kInvalidDrive);
  EXPECT_EQ(Resolve("C:\\DB\\   ").Error, dos_error::kPathNotFound);
  EXPECT_EQ(Resolve("LOCAL.CFG\\X").Error, dos_error::kPathNotFound);
}

// "." and ".." are text, applied before any lookup, and never leave the root a path
// starts from: the drive's folder, or the host root.
TEST_F(DosPathTest, DotsStayWithinTheirRoot) {
  fs.AddSymlink("/srv/dos/fido", "/srv/fido");
  struct Case {
    const char* dos;
    const char* host;
  };
  for (const Case c : {
           Case{"C:\\DB\\..\\DB\\.\\OUT\\N-00Q01R.00A", "/srv/dos/db/out/n-00q01r.00a"},
           Case{"C:\\DB\\OUT\\..\\..", "/srv/dos"},
           Case{"C:DB\\..", "/srv/dos"},
           Case{"C:\\NOPE\\..\\DB", "/srv/dos/db"},     // the part taken back is not looked up
           Case{"C:\\DB\\.. \\DB\\. ", "/srv/dos/db"},  // blanks after the dots
           Case{"C:\\FIDO\\..\\DB", "/srv/dos/db"},     // back over a link, not its target
           Case{"/SRV/FIDO/../FIDO/LOCAL.CFG/..", "/srv/fido"},
           Case{"./LOCAL.CFG", "local.cfg"},
           Case{"..\\SRV\\FIDO\\TOLVANE.CFG", "../srv/fido/TOLVANE.cfg"},  // up from /bbs
           Case{"X\\..\\..\\BBS\\.", "../bbs"},
           Case{".", "."},
       }) {
    const ResolvedPath r = Resolve(c.dos);
    EXPECT_EQ(r.Error, 0) << c.dos;
    EXPECT_TRUE(r.Found) << c.dos;
    EXPECT_EQ(r.HostPath, c.host) << c.dos;
  }
  for (const char* above_the_root :
       {"C:\\..", "C:..", "c:/db/../..", "C:\\DB\\..\\..\\DOS\\DB", "C:\\..\\..\\NEW.TXT", "\\..",
        "/srv/../../srv", "..\\..", "..\\X\\..\\..\\BBS"}) {
    const ResolvedPath r = Resolve(above_the_root);
    EXPECT_EQ(r.Error, dos_error::kPathNotFound) << above_the_root;
    EXPECT_FALSE(r.Found) << above_the_root;
  }
}

TEST_F(DosPathTest, DanglingLinkCountsAsFound) {
  fs.AddSymlink("/bbs/gone.cfg", "/nowhere");
  const ResolvedPath r = Resolve("GONE.CFG");
  EXPECT_TRUE(r.Found);
  DosTextFile file;
  EXPECT_EQ(file.Open("GONE.CFG", env, fs), dos_error::kFileNotFound);
}

TEST_F(DosPathTest, OpeningMapsHostErrors) {
  DosTextFile file;
  EXPECT_EQ(file.Open("C:\\DB", env, fs), dos_error::kAccessDenied);  // a directory
  EXPECT_EQ(file.Open("MISSING.CFG", env, fs), dos_error::kFileNotFound);
  fs.InjectError(FsOp::kOpenRead, "/bbs/local.cfg", EMFILE);
  EXPECT_EQ(file.Open("LOCAL.CFG", env, fs), dos_error::kTooManyOpenFiles);
}

TEST(DosErrorTest, HostErrorsBecomeDosNumbers) {
  struct Case {
    int host;
    std::uint16_t dos;
  };
  for (const Case c :
       {Case{ENOENT, 2},  Case{ENOTDIR, 3},  Case{ENAMETOOLONG, 3}, Case{ELOOP, 3},
        Case{EMFILE, 4},  Case{ENFILE, 4},   Case{EACCES, 5},       Case{EPERM, 5},
        Case{EROFS, 5},   Case{EISDIR, 5},   Case{ETXTBSY, 5},      Case{EBADF, 6},
        Case{ENXIO, 152}, Case{ENODEV, 152}, Case{ENOMEDIUM, 152},  Case{ESTALE, 152},
        Case{EIO, 162},   Case{ENOSPC, 101}, Case{EDQUOT, 101},     Case{EOVERFLOW, 162}}) {
    EXPECT_EQ(DosErrorFromOpen(c.host), c.dos) << c.host;
  }
}

TEST(TrailingSeparatorTest, FollowsTheTextsOwnStyle) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case c : {Case{"C:\\OUT", "C:\\OUT\\"}, Case{"C:\\OUT\\", "C:\\OUT\\"},
                       Case{"/SRV/OUT", "/SRV/OUT/"}, Case{"/SRV/OUT/", "/SRV/OUT/"},
                       Case{"C:/A\\B", "C:/A\\B\\"}, Case{"", "\\"}, Case{"C:", "C:\\"}}) {
    EXPECT_EQ(WithTrailingSeparator(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace tolvane
