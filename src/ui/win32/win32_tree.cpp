// The tree view adapter: the window's items follow the model's nodes by key. A sync
// removes the nodes gone, inserts the new ones in the model's order, renames what
// changed, and puts siblings back in order when the model moved them; it never empties
// the tree. Each item's lParam is its ShownNode, so a notification finds its node by key.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "ui/win32/win32_window.h"

namespace bt::win32 {

namespace {

std::string KeyOf(const TreeNode& n, std::size_t i) {
  // A node without a key is known by its place (it cannot be found again after a move).
  return n.key.empty() ? "\x1f#" + std::to_string(i) : n.key;
}

void SetItem(HWND h, ShownNode& sn, const TreeNode& n) {
  std::wstring t = Wide(n.text);
  TVITEMW it{};
  it.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = sn.item;
  it.pszText = t.data();
  it.iImage = it.iSelectedImage = n.image >= 0 ? n.image : 0;
  SendMessageW(h, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  sn.text = n.text;
  sn.image = n.image;
}

// Orders the children of one parent by their place in the model.
int CALLBACK ByModelPlace(LPARAM a, LPARAM b, LPARAM order) {
  auto& place = *reinterpret_cast<std::unordered_map<const ShownNode*, std::size_t>*>(order);
  std::size_t pa = place[reinterpret_cast<const ShownNode*>(a)], pb = place[reinterpret_cast<const ShownNode*>(b)];
  return pa < pb ? -1 : pa > pb ? 1 : 0;
}

void Create(const Form&, const Control&, Creation& how) {
  how.cls = WC_TREEVIEWW;
  how.ex = WS_EX_CLIENTEDGE;
  how.style |= WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_SHOWSELALWAYS;
  how.text.clear();
}

void Created(Win32Ui& ui, ControlWindow& cw) {
  // The tree's own images; the form window destroys the list after the tree.
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
  const wchar_t* icons[] = {L"PIC_TREE_FOLDER", L"PIC_TREE_ITEM", L"PIC_TREE_COMPUTER", L"PIC_TREE_DRIVE"};
  for (const wchar_t* n : icons) {
    HICON ic = static_cast<HICON>(LoadImageW(ui.Instance(), n, IMAGE_ICON, 16, 16, 0));
    if (ic) {
      ImageList_AddIcon(il, ic);
      DestroyIcon(ic);
    }
  }
  SendMessageW(cw.hwnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(il));
  cw.treeImages = il;
}

void Update(Win32Ui&, ControlWindow& cw) {
  Control& c = *cw.c;
  HWND h = cw.hwnd;
  auto& shown = cw.treeNodes;
  const std::size_t n = c.nodes.size();
  std::vector<std::string> keys(n);
  std::unordered_map<std::string, std::size_t> place;
  place.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    keys[i] = KeyOf(c.nodes[i], i);
    place.emplace(keys[i], i);
  }
  bool changed = false;

  // Nodes gone, or moved to another parent: their items go (with the items below them).
  std::vector<std::string> gone;
  for (auto& [key, sn] : shown) {
    auto it = place.find(key);
    if (it == place.end() || c.nodes[it->second].parentKey != sn->parentKey) gone.push_back(key);
  }
  if (!gone.empty()) {
    changed = true;
    std::unordered_set<std::string> removed(gone.begin(), gone.end());
    // Whatever hangs below a removed node went with it.
    std::function<bool(const ShownNode&)> under = [&](const ShownNode& sn) {
      if (sn.parentKey.empty()) return false;
      if (removed.count(sn.parentKey)) return true;
      auto p = shown.find(sn.parentKey);
      return p != shown.end() && under(*p->second);
    };
    for (auto& [key, sn] : shown)
      if (!removed.count(key) && under(*sn)) gone.push_back(key);
    for (const std::string& key : gone) removed.insert(key);
    for (const std::string& key : removed) {
      auto it = shown.find(key);
      if (it == shown.end()) continue;
      if (!under(*it->second)) SendMessageW(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(it->second->item));
    }
    for (const std::string& key : removed) shown.erase(key);
  }

  // New nodes, parents first whatever order the model lists them in; each after the
  // sibling that comes before it in the model.
  std::unordered_set<std::string> grew;  // parents with new children
  bool progress = true;
  while (progress) {
    progress = false;
    std::unordered_map<std::string, HTREEITEM> lastChild;
    for (std::size_t i = 0; i < n; ++i) {
      const TreeNode& node = c.nodes[i];
      auto have = shown.find(keys[i]);
      if (have != shown.end()) {
        lastChild[node.parentKey] = have->second->item;
        continue;
      }
      HTREEITEM parent = TVI_ROOT;
      if (!node.parentKey.empty()) {
        auto p = shown.find(node.parentKey);
        if (p != shown.end()) parent = p->second->item;
        else if (place.count(node.parentKey)) continue;  // its parent comes first
      }
      auto sn = std::make_unique<ShownNode>();
      sn->key = keys[i];
      sn->parentKey = node.parentKey;
      sn->text = node.text;
      sn->image = node.image;
      std::wstring t = Wide(node.text);
      TVINSERTSTRUCTW ins{};
      ins.hParent = parent;
      auto last = lastChild.find(node.parentKey);
      ins.hInsertAfter = last == lastChild.end() ? TVI_FIRST : last->second;
      ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      ins.item.pszText = t.data();
      ins.item.lParam = reinterpret_cast<LPARAM>(sn.get());
      ins.item.iImage = ins.item.iSelectedImage = node.image >= 0 ? node.image : 0;
      sn->item = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
      if (!sn->item) continue;
      lastChild[node.parentKey] = sn->item;
      if (!node.parentKey.empty()) grew.insert(node.parentKey);
      shown.emplace(keys[i], std::move(sn));
      progress = changed = true;
    }
  }

  // Renamed nodes, and siblings the model put in another order (looked for only when
  // the model's keys changed since the last sync).
  const bool reordered = changed || keys != cw.treeKeys;
  std::unordered_map<std::string, std::vector<ShownNode*>> children;
  for (std::size_t i = 0; i < n; ++i) {
    auto it = shown.find(keys[i]);
    if (it == shown.end()) continue;
    ShownNode& sn = *it->second;
    if (sn.text != c.nodes[i].text || sn.image != c.nodes[i].image) SetItem(h, sn, c.nodes[i]);
    if (reordered) children[sn.parentKey].push_back(&sn);
  }
  cw.treeKeys = std::move(keys);
  std::unordered_map<const ShownNode*, std::size_t> order;
  for (auto& [parentKey, kids] : children) {
    HTREEITEM parent = TVI_ROOT;
    if (!parentKey.empty()) {
      auto p = shown.find(parentKey);
      if (p == shown.end()) continue;
      parent = p->second->item;
    }
    // Compare with the window's order of these children.
    HTREEITEM item = reinterpret_cast<HTREEITEM>(
        SendMessageW(h, TVM_GETNEXTITEM, parent == TVI_ROOT ? TVGN_ROOT : TVGN_CHILD,
                     parent == TVI_ROOT ? 0 : reinterpret_cast<LPARAM>(parent)));
    bool inOrder = true;
    for (ShownNode* kid : kids) {
      if (item != kid->item) {
        inOrder = false;
        break;
      }
      item = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    }
    if (inOrder) continue;
    if (order.empty())
      for (std::size_t i = 0; i < n; ++i)
        if (auto it = shown.find(cw.treeKeys[i]); it != shown.end()) order[it->second.get()] = i;
    TVSORTCB sort{parent, &ByModelPlace, reinterpret_cast<LPARAM>(&order)};
    SendMessageW(h, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
  }

  // A node opened before it had children shows them open once they come.
  for (std::size_t i = 0; i < n; ++i) {
    auto it = shown.find(cw.treeKeys[i]);
    if (it == shown.end()) continue;
    ShownNode& sn = *it->second;
    if (sn.expanded != c.nodes[i].expanded || (c.nodes[i].expanded && grew.count(cw.treeKeys[i]))) {
      SendMessageW(h, TVM_EXPAND, c.nodes[i].expanded ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(sn.item));
      sn.expanded = c.nodes[i].expanded;
    }
  }
  if (cw.selectedNode != c.selectedNode || changed) {
    auto it = shown.find(c.selectedNode);
    if (it != shown.end()) SendMessageW(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(it->second->item));
    cw.selectedNode = c.selectedNode;
  }
}

bool Notify(Win32Ui&, ControlWindow& cw, NMHDR* nm, LRESULT& result) {
  Control& c = *cw.c;
  result = 0;
  auto nodeOf = [&](LPARAM param) -> TreeNode* {
    auto* sn = reinterpret_cast<ShownNode*>(param);
    if (!sn) return nullptr;
    for (TreeNode& node : c.nodes)
      if (node.key == sn->key) return &node;
    return nullptr;
  };
  if (nm->code == TVN_SELCHANGEDW) {
    auto* tv = reinterpret_cast<NMTREEVIEWW*>(nm);
    if (TreeNode* node = tv->itemNew.hItem ? nodeOf(tv->itemNew.lParam) : nullptr) {
      c.selectedNode = node->key;
      cw.selectedNode = node->key;
      PostEvent(cw.fw, &cw, "NodeClick");
    }
    return true;
  }
  if (nm->code == TVN_ITEMEXPANDEDW) {
    auto* tv = reinterpret_cast<NMTREEVIEWW*>(nm);
    if (TreeNode* node = nodeOf(tv->itemNew.lParam)) {
      bool open = tv->action == TVE_EXPAND;
      node->expanded = open;
      reinterpret_cast<ShownNode*>(tv->itemNew.lParam)->expanded = open;
      PostEvent(cw.fw, &cw, open ? "Expand" : "Collapse");
    }
    return true;
  }
  return false;
}

}  // namespace

const Adapter kTreeViewAdapter{&Create, &Created, &Update, nullptr, &Notify};

}  // namespace bt::win32
