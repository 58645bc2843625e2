#pragma once
#include <cstdint>
#include <string_view>

namespace bt {

class Help {
 public:
  virtual ~Help() = default;
  // HtmlHelp(owner, file, command, data); true when the viewer accepted the call.
  virtual bool Show(std::uintptr_t owner, std::string_view chmPath, unsigned command,
                    std::uintptr_t data) = 0;
};

}  // namespace bt
