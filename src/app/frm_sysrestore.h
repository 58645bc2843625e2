#pragma once
#include <cstdint>
#include <string>

#include "kit/restore_point.h"
#include "platform/service_control.h"

namespace bt {

inline constexpr const char* kSystemRestoreMoniker =
    "winmgmts:{impersonationLevel=impersonate}!root/default:SystemRestore";
inline constexpr const char* kRestoreNamespaceMoniker = "winmgmts:{impersonationLevel=impersonate}!root/default";

// The restore-point window: creates a System Restore point with a chosen name and type,
// and lists the restore points there are. Other windows drive it hidden: load it, put
// their name into txtRPName, call CmdCreate_Click (which closes the window).
class FrmSysRestore : public RestorePointWindow {
 public:
  explicit FrmSysRestore(AppContext& app);

  void Form_Load() override;
  void Form_Unload() override;
  void CreateNamed(std::string_view name) override;

  void OptRP_Click(int index);
  void CmdCreate_Click();
  void Create_Restore(const std::string& rpName, std::int16_t rpType);
  void cmdListPoints_Click();
  void List_RestorePoints();
  void Command1_Click();

  bool CreateFailed() const { return createFailed_; }
  std::int16_t OptSel() const { return optSel_; }

  static constexpr std::int16_t kTypes[4] = {0, 1, 10, 12};

 private:
  ServiceControl ctlService2_;
  LongWork work_;  // the creation: wait cursor, one at a time
  std::int16_t optSel_ = 12;
  bool createFailed_ = false;
  // Kept when built: the handlers name no control by text.
  Control* name_ = nullptr;
  Control* options_[4] = {};
  Control* info_ = nullptr;
  Control* points_ = nullptr;
};

}  // namespace bt
