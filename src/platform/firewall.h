#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bt {

struct FirewallApp {
  std::string name;
  std::string path;
  bool enabled = true;
  // Who may reach the program: any IP version (2), every remote address, all networks (0).
  int ipVersion = 2;
  std::string remoteAddresses = "*";
  int scope = 0;
  friend bool operator==(const FirewallApp&, const FirewallApp&) = default;
};

// Authorised applications of the firewall's current profile.
class Firewall {
 public:
  virtual ~Firewall() = default;
  [[nodiscard]] virtual HResult List(std::vector<FirewallApp>* out) = 0;
  [[nodiscard]] virtual HResult Add(const FirewallApp& app) = 0;
  [[nodiscard]] virtual HResult Remove(std::string_view path) = 0;
};

}  // namespace bt
