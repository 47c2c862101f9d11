// Environment variables, looked up by their exact name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

class Environment {
 public:
  virtual ~Environment() = default;
  [[nodiscard]] virtual std::optional<std::string> Get(std::string_view name) const = 0;
};

class ProcessEnvironment final : public Environment {
 public:
  [[nodiscard]] std::optional<std::string> Get(std::string_view name) const override;
};

}  // namespace tolvane
