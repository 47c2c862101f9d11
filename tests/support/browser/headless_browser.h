// Headless Chromium, as a web page's reader has it: each call starts the browser on one
// file with a fresh profile folder, waits a bounded time for it, ends it and everything it
// started, and removes the profile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tolvane::testing {

// Where the browser is, or empty when it is not installed (scripts/setup.sh test installs it).
std::filesystem::path ChromiumPath();

// The document as the browser built it from the file, serialised (--dump-dom).
std::optional<std::string> DumpDom(const std::filesystem::path& page);
// What a window of width x height CSS pixels shows of the page, as a PNG of that size.
bool Screenshot(const std::filesystem::path& page, int width, int height,
                const std::filesystem::path& png);
// The page as the browser prints it (print media, its default paper).
bool PrintToPdf(const std::filesystem::path& page, const std::filesystem::path& pdf);

}  // namespace tolvane::testing
