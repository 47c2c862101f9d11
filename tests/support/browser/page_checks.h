// What every test of a page written by the program checks: its table against the plain
// bulletin of the same run, and the page as headless Chromium and the HTML checker see it.
#pragma once

#include <filesystem>
#include <string>

#include "support/browser/shown_table.h"

namespace tolvane::testing {

// The page's view of what the bulletin shows, the report's time left out: the page and
// the bulletins each read the clock, and a minute may turn between them.
ShownTable WithoutTheTime(ShownTable view);

// The page's table cut to the bulletin's columns equals the bulletin's.
void ExpectTheBulletinsTable(const std::string& html, const std::string& plain);

// What the browser shows is what the page says, no element is a script, and the checker
// finds nothing in it.
void ExpectBrowserAndCheckerAgree(const std::filesystem::path& page);

}  // namespace tolvane::testing
