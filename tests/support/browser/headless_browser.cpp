#include "support/browser/headless_browser.h"

#include <chrono>
#include <vector>

#include "support/browser/bounded_run.h"
#include "support/child_process.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// A cold start takes seconds; a minute means it hangs.
constexpr std::chrono::seconds kBrowserLimit{60};

std::string FileUrl(const fs::path& page) {
  return "file://" + fs::absolute(page).string();
}

// Runs the browser on `page` with one action; the profile, and the home it might write
// into, live in a folder of this run alone.
std::optional<std::string> RunBrowser(const std::vector<std::string>& action,
                                      const fs::path& page) {
  const fs::path chromium = ChromiumPath();
  if (chromium.empty()) return std::nullopt;
  const TemporaryDirectory home;
  std::vector<std::string> args = {chromium.string(),
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--no-first-run",
                                   "--force-device-scale-factor=1",
                                   "--user-data-dir=" + (home.Path() / "profile").string()};
  args.insert(args.end(), action.begin(), action.end());
  args.push_back(FileUrl(page));
  const std::string root = home.Path().string();
  const BoundedResult result = RunBounded(
      args,
      {"HOME=" + root, "XDG_CONFIG_HOME=" + root + "/config", "XDG_CACHE_HOME=" + root + "/cache"},
      kBrowserLimit);
  if (result.TimedOut || result.ExitCode != 0) return std::nullopt;
  return result.Out;
}

}  // namespace

fs::path ChromiumPath() {
  return FindOnPath("chromium");
}

std::optional<std::string> DumpDom(const fs::path& page) {
  return RunBrowser({"--dump-dom"}, page);
}

bool Screenshot(const fs::path& page, int width, int height, const fs::path& png) {
  return RunBrowser({"--window-size=" + std::to_string(width) + "," + std::to_string(height),
                     "--screenshot=" + fs::absolute(png).string()},
                    page)
             .has_value() &&
         fs::exists(png);
}

bool PrintToPdf(const fs::path& page, const fs::path& pdf) {
  return RunBrowser({"--no-pdf-header-footer", "--print-to-pdf=" + fs::absolute(pdf).string()},
                    page)
             .has_value() &&
         fs::exists(pdf);
}

}  // namespace tolvane::testing
