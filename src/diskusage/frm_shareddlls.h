#pragma once
#include <string_view>

#include "kit/page.h"
#include "platform/files.h"
#include "ui/long_work.h"

namespace bt::diskusage {

// True when a shared library's path names nothing: no file (whatever its attributes) and
// no folder is there, or the path is not a full one. A check that fails for any other
// reason (a drive not ready, access denied, a file held open) says nothing about the
// library, and the entry keeps its reference count.
bool SharedDllMissing(Files& files, std::string_view path);

// The shared-DLL cleaner: lists the SharedDlls values whose file is gone and removes them.
class FrmSharedDLLs : public Page {
 public:
  static constexpr const char* kName = "frmSharedDLLs";

  explicit FrmSharedDLLs(AppContext& app);

  bool Form_QueryUnload() override { return work_.QueryClose(); }

  void Command11_Click();  // Search For Invalid DLL's
  void Command31_Click();  // Remove Invalid Entries Above

 private:
  LongWork work_;
};

}  // namespace bt::diskusage
