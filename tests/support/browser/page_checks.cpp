#include "support/browser/page_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "support/browser/bounded_run.h"
#include "support/browser/headless_browser.h"
#include "support/child_process.h"

namespace tolvane::testing {

ShownTable WithoutTheTime(ShownTable view) {
  const std::size_t on = view.SystemLine.rfind(" On ");
  if (on != std::string::npos) view.SystemLine.resize(on);
  return view;
}

void ExpectTheBulletinsTable(const std::string& html, const std::string& plain) {
  EXPECT_EQ(WithoutTheTime(BulletinPart(ReadPage(html))), WithoutTheTime(ReadBulletin(plain)));
}

void ExpectBrowserAndCheckerAgree(const std::filesystem::path& page) {
  const std::string html = ReadWholeFile(page);
  if (!ChromiumPath().empty()) {
    const std::optional<std::string> dom = DumpDom(page);
    ASSERT_TRUE(dom.has_value());
    EXPECT_EQ(ReadPage(*dom), ReadPage(html));
    for (const std::string& element : ElementNames(*dom)) EXPECT_NE(element, "script");
  }
  if (!FindOnPath("tidy").empty()) {
    const BoundedResult tidy =
        RunBounded({"tidy", "-q", "-e", page.string()}, {}, std::chrono::seconds(30));
    EXPECT_EQ(tidy.ExitCode, 0) << tidy.Err;
  }
}

}  // namespace tolvane::testing
