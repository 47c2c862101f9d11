#include "app/io_failure.h"

#include <array>

#include "app/run_end.h"

namespace tolvane {
namespace {

struct FailureText {
  std::uint16_t Code;
  std::string_view Text;
};

constexpr std::array<FailureText, 16> kFailureTexts = {{
    {2, "File Not Found"},
    {3, "Path Not Found"},
    {4, "Too Many Open Files"},
    {5, "File Access Denied"},
    {6, "Invalid File Handle"},
    {12, "Invalid File Access Code"},
    {15, "Invalid Drive Number"},
    {100, "Disk Read Error"},
    {102, "File Not Assigned"},
    {103, "File Not Open"},
    {104, "File Not Open For Input"},
    {152, "Drive Not Ready"},
    {156, "Disk Seek Error"},
    {158, "Sector Not Found"},
    {161, "Device Read Fault"},
    {162, "Hardware Failure"},
}};

}  // namespace

std::string_view IoFailureText(std::uint16_t code) {
  for (const FailureText& entry : kFailureTexts) {
    if (entry.Code == code) return entry.Text;
  }
  return {};
}

void ReportIoFailure(Console& console, std::uint16_t code) {
  SetTextColor(console, kLightRed);
  WriteText(console, " IO Error ");
  WriteNumber(console, code);
  WriteLine(console, " Detected - ABORTING !!!!!");
  WriteText(console, " **** ");
  WriteText(console, IoFailureText(code));
  WriteLine(console, " ****");
  SetTextColor(console, kWhite);
  EndRun(code);
}

}  // namespace tolvane
