// An output's contents in a test: fixed bytes, written as a formatter would.
#pragma once

#include <functional>
#include <string>

#include "base/byte_sink.h"

namespace tolvane::testing {

[[nodiscard]] inline std::function<int(ByteSink&)> Writes(std::string bytes) {
  return [bytes = std::move(bytes)](ByteSink& sink) {
    sink.Write(bytes);
    return 0;
  };
}

}  // namespace tolvane::testing
