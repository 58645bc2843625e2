#pragma once
#include <array>
#include <string_view>

namespace bt::services {

// One service the manager knows: what the list shows, and what the component is given.
struct KnownService {
  std::string_view displayName;
  std::string_view keyName;
};

inline constexpr std::size_t kKnownServiceCount = 129;

// The services the manager lists, in ascending order of display name (case ignored).
const std::array<KnownService, kKnownServiceCount>& KnownServiceTable();

}  // namespace bt::services
