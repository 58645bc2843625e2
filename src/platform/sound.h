#pragma once
#include <string_view>

namespace bt {

class Sound {
 public:
  virtual ~Sound() = default;
  // Plays a wave file asynchronously; false when it cannot be played (a missing file plays nothing).
  virtual bool PlayAsync(std::string_view path) = 0;
};

}  // namespace bt
