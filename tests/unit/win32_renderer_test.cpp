// The Win32 renderer against real windows (Windows build, run under Wine): a list view
// pulls its rows from the model and follows what changed; a tree view keeps the items of
// the nodes that stay.
#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/win32_util.h"
#include "ui/form.h"
#include "ui/win32/win32_ui.h"

namespace bt::win32 {
namespace {

HWND ChildOfClass(HWND top, const wchar_t* cls) {
  for (HWND h = GetWindow(top, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    GetClassNameW(h, name, 63);
    if (wcscmp(name, cls) == 0) return h;
  }
  return nullptr;
}

std::string RowText(HWND lv, int row, int column = 0) {
  wchar_t buf[256] = {};
  LVITEMW it{};
  it.iSubItem = column;
  it.pszText = buf;
  it.cchTextMax = 256;
  SendMessageW(lv, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&it));
  return Narrow(buf);
}

std::vector<std::string> Rows(HWND lv) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) out.push_back(RowText(lv, i));
  return out;
}

bool TickShown(HWND lv, int row) {
  return (SendMessageW(lv, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) >> 12) == 2;
}

ListItem Row(std::string text, std::string path, bool ticked = false) {
  ListItem item;
  item.cells = {std::move(text), std::move(path)};
  item.key = item.cells[0];
  item.ticked = ticked;
  return item;
}

struct Win32Renderer : ::testing::Test {
  Win32Ui ui{GetModuleHandleW(nullptr)};
  Form form{ui, "frmT", "Renderer test"};
  void SetUp() override { ui.InitCommonControls(); }
  void Show() {
    ui.FormLoaded(form);
    ui.FormShown(form);
    ui.DoEvents();
  }
  void TearDown() override { ui.FormUnloaded(form); }
};

using Texts = std::vector<std::string>;

TEST_F(Win32Renderer, AVirtualListShowsTheModelsRowsTicksAndOrder) {
  Control& list = form.Add(ControlKind::ListView, "ListView1");
  list.Place(120, 120, 6000, 4000);
  list.checkBoxes = true;
  list.columns = {"Name", "Path"};
  list.items = {Row("beta", "2", true), Row("alpha", "1"), Row("gamma", "3")};
  int checks = 0, checkedRow = -1;
  list.events["ItemCheck"] = [&] {
    ++checks;
    checkedRow = list.listIndex;
  };
  Show();
  HWND lv = ChildOfClass(ui.WindowOf(form), WC_LISTVIEWW);
  ASSERT_NE(lv, nullptr);
  EXPECT_NE(GetWindowLongW(lv, GWL_STYLE) & LVS_OWNERDATA, 0);
  EXPECT_EQ(Rows(lv), (Texts{"beta", "alpha", "gamma"}));
  EXPECT_EQ(RowText(lv, 2, 1), "3");
  EXPECT_TRUE(TickShown(lv, 0));
  EXPECT_FALSE(TickShown(lv, 1));

  // Rows added at the end, a row changed, a tick set: the window follows.
  list.items.push_back(Row("delta", "4"));
  list.items[1].cells[0] = "ALPHA";
  list.items[2].ticked = true;
  form.Changed();
  EXPECT_EQ(Rows(lv), (Texts{"beta", "ALPHA", "gamma", "delta"}));
  EXPECT_TRUE(TickShown(lv, 2));

  // Sorted by the model: the tick goes with its row.
  SortItems(list, 0);
  form.Changed();
  EXPECT_EQ(Rows(lv), (Texts{"ALPHA", "beta", "delta", "gamma"}));
  EXPECT_TRUE(TickShown(lv, 1));
  EXPECT_TRUE(TickShown(lv, 3));

  // A click on a row's box turns the model's tick and raises ItemCheck for that row.
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageW(lv, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  int y = (r.top + r.bottom) / 2, x = -1;
  for (int at = 0; at < 60 && x < 0; ++at) {
    LVHITTESTINFO ht{};
    ht.pt = {at, y};
    SendMessageW(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&ht));
    if (ht.flags & LVHT_ONITEMSTATEICON) x = at + 2;
  }
  ASSERT_GE(x, 0);
  SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  ui.DoEvents();
  EXPECT_TRUE(list.items[2].ticked);
  EXPECT_TRUE(TickShown(lv, 2));
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(checkedRow, 2);

  // Rows taken away.
  list.items.erase(list.items.begin(), list.items.begin() + 3);
  form.Changed();
  EXPECT_EQ(Rows(lv), (Texts{"gamma"}));
}

struct TreeItem {
  HTREEITEM item;
  std::string text;
};

std::vector<TreeItem> Children(HWND tv, HTREEITEM parent) {
  std::vector<TreeItem> out;
  auto first = parent ? SendMessageW(tv, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent))
                      : SendMessageW(tv, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  for (auto h = reinterpret_cast<HTREEITEM>(first); h;
       h = reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)))) {
    wchar_t buf[256] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = h;
    it.pszText = buf;
    it.cchTextMax = 256;
    SendMessageW(tv, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    out.push_back({h, Narrow(buf)});
  }
  return out;
}

Texts TextsOf(const std::vector<TreeItem>& items) {
  Texts out;
  for (const auto& i : items) out.push_back(i.text);
  return out;
}

TEST_F(Win32Renderer, ATreeKeepsTheItemsOfTheNodesThatStay) {
  Control& tree = form.Add(ControlKind::TreeView, "tvw");
  tree.Place(120, 120, 4000, 4000);
  // A child listed before its parent still finds it.
  tree.nodes = {TreeNode{"c1", "r", "One"}, TreeNode{"r", "", "Root"}, TreeNode{"c2", "r", "Two"},
                TreeNode{"s", "", "Second"}};
  tree.nodes[1].expanded = true;
  Show();
  HWND tv = ChildOfClass(ui.WindowOf(form), WC_TREEVIEWW);
  ASSERT_NE(tv, nullptr);
  auto roots = Children(tv, nullptr);
  ASSERT_EQ(TextsOf(roots), (Texts{"Root", "Second"}));
  auto kids = Children(tv, roots[0].item);
  ASSERT_EQ(TextsOf(kids), (Texts{"One", "Two"}));
  const HTREEITEM one = kids[0].item, two = kids[1].item;

  // Added, renamed, and moved in the model's order: the items that stay are the same.
  tree.nodes.push_back(TreeNode{"c3", "r", "Three"});
  tree.nodes[2].text = "Deux";
  std::swap(tree.nodes[0], tree.nodes[2]);  // c2 now before c1
  form.Changed();
  kids = Children(tv, Children(tv, nullptr)[0].item);
  EXPECT_EQ(TextsOf(kids), (Texts{"Deux", "One", "Three"}));
  EXPECT_EQ(kids[0].item, two);
  EXPECT_EQ(kids[1].item, one);

  // A node gone takes its item away; a node moved to another parent goes there.
  tree.nodes.erase(tree.nodes.begin());  // c2
  for (TreeNode& n : tree.nodes)
    if (n.key == "c3") n.parentKey = "s";
  form.Changed();
  roots = Children(tv, nullptr);
  EXPECT_EQ(TextsOf(Children(tv, roots[0].item)), (Texts{"One"}));
  EXPECT_EQ(Children(tv, roots[0].item)[0].item, one);
  EXPECT_EQ(TextsOf(Children(tv, roots[1].item)), (Texts{"Three"}));
}

}  // namespace
}  // namespace bt::win32
#endif
