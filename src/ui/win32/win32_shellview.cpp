// The shell's own view of a special folder inside a list view (an Explorer browser,
// IExplorerBrowser, Vista and later). It is a child of the list view, so it goes where
// the list goes and shows while the list shows; the list's rows stay in the model for
// a system without it, where the list view itself shows them.
#include <shlobj.h>
#include <shobjidl.h>

#include "ui/win32/win32_window.h"

namespace bt::win32 {

namespace {

IExplorerBrowser* Browser(ControlWindow& cw) { return static_cast<IExplorerBrowser*>(static_cast<void*>(cw.shellView)); }

RECT ClientOf(HWND h) {
  RECT r{0, 0, 0, 0};
  GetClientRect(h, &r);
  return r;
}

bool Make(ControlWindow& cw) {
  cw.shellViewTried = true;
  IExplorerBrowser* browser = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ExplorerBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IExplorerBrowser,
                              reinterpret_cast<void**>(&browser))) ||
      browser == nullptr)
    return false;
  FOLDERSETTINGS settings{};
  settings.ViewMode = FVM_DETAILS;
  settings.fFlags = FWF_NONE;
  RECT r = ClientOf(cw.hwnd);
  if (FAILED(browser->Initialize(cw.hwnd, &r, &settings))) {
    browser->Release();
    return false;
  }
  (void)browser->SetOptions(EBO_NOBORDER);
  // The list view must not paint over the view inside it.
  SetWindowLongPtrW(cw.hwnd, GWL_STYLE, GetWindowLongPtrW(cw.hwnd, GWL_STYLE) | WS_CLIPCHILDREN);
  cw.shellView = browser;
  cw.shellViewRect = r;
  return true;
}

}  // namespace

bool SyncShellView(Win32Ui&, ControlWindow& cw) {
  const int folder = cw.c->shellFolder;
  if (folder < 0 && cw.shellView == nullptr) return false;
  if (cw.shellView == nullptr && (cw.shellViewTried || !Make(cw))) return false;
  IExplorerBrowser* browser = Browser(cw);
  // The list's own header (shown again whenever its columns are made) stays under the view.
  if (HWND header = reinterpret_cast<HWND>(SendMessageW(cw.hwnd, LVM_GETHEADER, 0, 0)); header && IsWindowVisible(header))
    ShowWindow(header, SW_HIDE);
  RECT r = ClientOf(cw.hwnd);
  if (!EqualRect(&r, &cw.shellViewRect)) {
    (void)browser->SetRect(nullptr, r);
    cw.shellViewRect = r;
  }
  if (folder >= 0 && folder != cw.shellViewFolder) {
    LPITEMIDLIST pidl = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(cw.fw->hwnd, folder, &pidl)) && pidl != nullptr) {
      (void)browser->BrowseToIDList(pidl, SBSP_ABSOLUTE);
      CoTaskMemFree(pidl);
    }
    // A folder that cannot be reached is not asked for again until the model changes it.
    cw.shellViewFolder = folder;
  }
  return true;
}

void ReleaseShellView(ControlWindow& cw) {
  if (cw.shellView == nullptr) return;
  IExplorerBrowser* browser = Browser(cw);
  cw.shellView = nullptr;
  (void)browser->Destroy();
  browser->Release();
}

}  // namespace bt::win32
