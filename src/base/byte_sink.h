// Where an output's bytes go as they are made: the outputs are written as they are
// formatted, never held whole in memory.
#pragma once

#include <string_view>

namespace tolvane {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

}  // namespace tolvane
