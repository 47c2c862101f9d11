// The DESQview multitasker's two services: the installation check and the shadow
// video buffer query. No DESQview runs on Linux, so the real host always answers
// "absent"; a test stand-in can answer "present" with a version.
#pragma once

#include <cstdint>

namespace tolvane {

// The registers the installation check answers in.
struct DesqviewCheck {
  std::uint8_t Al = 0xFF;  // 0xFF: not installed
  std::uint8_t Bh = 0;     // major version
  std::uint8_t Bl = 0;     // minor version
};

class Desqview {
 public:
  virtual ~Desqview() = default;
  [[nodiscard]] virtual DesqviewCheck InstallationCheck() = 0;
  // The segment of the buffer that stands for the screen memory at `segment`.
  [[nodiscard]] virtual std::uint16_t ShadowBuffer(std::uint16_t segment) = 0;
};

class AbsentDesqview final : public Desqview {
 public:
  DesqviewCheck InstallationCheck() override { return {}; }
  std::uint16_t ShadowBuffer(std::uint16_t segment) override { return segment; }
};

}  // namespace tolvane
