#pragma once
// Check boxes as the pages list them, one row of their table per call.
#include <string>
#include <optional>
#include <utility>
#include <vector>

#include "kit/tweak_page.h"

namespace bt::tweaks {

inline TweakBinding CheckBox(std::string group, int column, std::string name, int index, std::string caption,
                             std::string tip, std::vector<TweakWrite> set, std::vector<TweakWrite> cleared,
                             ReadRule read) {
  TweakBinding b;
  b.kind = ControlKind::CheckBox;
  b.name = std::move(name);
  b.index = index;
  b.caption = std::move(caption);
  b.toolTip = std::move(tip);
  b.whenSet = std::move(set);
  b.whenCleared = std::move(cleared);
  b.read = std::move(read);
  b.group = std::move(group);
  b.column = column;
  return b;
}

// A box that changes nothing when cleared.
inline TweakBinding CheckBox(std::string group, int column, std::string name, int index, std::string caption,
                             std::string tip, std::vector<TweakWrite> set, std::nullopt_t, ReadRule read) {
  TweakBinding b = CheckBox(std::move(group), column, std::move(name), index, std::move(caption), std::move(tip),
                            std::move(set), {}, std::move(read));
  b.whenCleared = std::nullopt;
  return b;
}

// A policy switch: REG_DWORD 1 when set, 0 when cleared, shown set when non-zero.
inline TweakBinding Policy(std::string group, int column, std::string name, int index, std::string caption,
                           std::string tip, Hive hive, const char* key, const char* value) {
  return CheckBox(std::move(group), column, std::move(name), index, std::move(caption), std::move(tip),
                  {Dword(hive, key, value, 1)}, {Dword(hive, key, value, 0)}, NonZero(hive, key, value));
}

}  // namespace bt::tweaks
