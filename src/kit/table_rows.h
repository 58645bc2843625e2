#pragma once
// The rows of the page tables: check boxes, boxes and option groups that bind one value,
// each one row of their table.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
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

// The one registry value a box or an option group stands for.
struct OneValue {
  Hive hive;
  std::string key;
  std::string name;
};

// When Open shows a one-value box set (or an option selected).
enum class Shown {
  AsSet,        // the value holds what the box writes when set
  NonZero,      // the value (a number) is not 0
  AboveZero,    // the value, taken as signed, is above 0
  NotAsCleared, // the value holds anything but what the box writes when cleared
};

// The value is deleted (a box cleared writes no value at all).
struct Removed {};
inline constexpr Removed kRemoved{};

namespace detail {

inline ReadRule NumberRule(const OneValue& v, std::uint32_t set, std::uint32_t cleared, Shown shown) {
  switch (shown) {
    case Shown::NonZero: return NonZero(v.hive, v.key, v.name);
    case Shown::AboveZero: return GreaterThanZero(v.hive, v.key, v.name);
    case Shown::NotAsCleared: return NotEquals(v.hive, v.key, v.name, cleared);
    case Shown::AsSet: break;
  }
  return Equals(v.hive, v.key, v.name, set);
}

}  // namespace detail

// A box that writes one REG_DWORD: `set` when set, `cleared` when cleared.
inline TweakBinding Box(std::string group, int column, std::string name, int index, std::string caption,
                        std::string tip, const OneValue& v, std::uint32_t set, std::uint32_t cleared,
                        Shown shown = Shown::AsSet) {
  return CheckBox(std::move(group), column, std::move(name), index, std::move(caption), std::move(tip),
                  {Dword(v.hive, v.key, v.name, set)}, {Dword(v.hive, v.key, v.name, cleared)},
                  detail::NumberRule(v, set, cleared, shown));
}

// A box that writes one REG_DWORD when set and deletes it when cleared.
inline TweakBinding Box(std::string group, int column, std::string name, int index, std::string caption,
                        std::string tip, const OneValue& v, std::uint32_t set, Removed, Shown shown = Shown::AsSet) {
  return CheckBox(std::move(group), column, std::move(name), index, std::move(caption), std::move(tip),
                  {Dword(v.hive, v.key, v.name, set)}, {DeleteValue(v.hive, v.key, v.name)},
                  detail::NumberRule(v, set, 0, shown));
}

// A box that writes one REG_SZ; shown set when the value is the set text exactly.
inline TweakBinding Box(std::string group, int column, std::string name, int index, std::string caption,
                        std::string tip, const OneValue& v, std::string set, std::string cleared) {
  ReadRule read = TextEquals(v.hive, v.key, v.name, set);
  return CheckBox(std::move(group), column, std::move(name), index, std::move(caption), std::move(tip),
                  {Sz(v.hive, v.key, v.name, std::move(set))}, {Sz(v.hive, v.key, v.name, std::move(cleared))},
                  std::move(read));
}

// A box that writes one REG_SZ when set and deletes it when cleared.
inline TweakBinding Box(std::string group, int column, std::string name, int index, std::string caption,
                        std::string tip, const OneValue& v, std::string set, Removed) {
  ReadRule read = TextEquals(v.hive, v.key, v.name, set);
  return CheckBox(std::move(group), column, std::move(name), index, std::move(caption), std::move(tip),
                  {Sz(v.hive, v.key, v.name, std::move(set))}, {DeleteValue(v.hive, v.key, v.name)},
                  std::move(read));
}

// A box whose value, when missing, reads as Windows' own default `number`.
inline TweakBinding MissingReadsAs(TweakBinding b, std::uint32_t number) {
  b.read = MissingReadsAs(std::move(b.read), number);
  return b;
}

// A policy switch: REG_DWORD 1 when set, 0 when cleared, shown set when non-zero.
inline TweakBinding Policy(std::string group, int column, std::string name, int index, std::string caption,
                           std::string tip, Hive hive, const char* key, const char* value) {
  return Box(std::move(group), column, std::move(name), index, std::move(caption), std::move(tip),
             {hive, key, value}, 1, 0, Shown::NonZero);
}

// One option of a group that shares one value.
struct Choice {
  std::string name;
  std::string caption;
  std::uint32_t number = 0;
  std::string tip = {};
  Shown shown = Shown::AsSet;  // AsSet or NonZero
};

// Option buttons that write one REG_DWORD: the selected one writes its number, the others
// nothing, so a number no option stands for stays until the user picks one. `missing`:
// the number a missing value reads as, where Windows' default is not 0.
inline std::vector<TweakBinding> Options(const std::string& group, int column, const OneValue& v,
                                         std::vector<Choice> choices,
                                         std::optional<std::uint32_t> missing = std::nullopt) {
  std::vector<TweakBinding> out;
  for (Choice& c : choices) {
    ReadRule read = detail::NumberRule(v, c.number, 0, c.shown);
    if (missing) read = MissingReadsAs(std::move(read), *missing);
    TweakBinding b = CheckBox(group, column, std::move(c.name), -1, std::move(c.caption), std::move(c.tip),
                              {Dword(v.hive, v.key, v.name, c.number)}, std::nullopt, std::move(read));
    b.kind = ControlKind::OptionButton;
    out.push_back(std::move(b));
  }
  return out;
}

// A row of a table: one binding, or a whole option group.
struct Row {
  std::vector<TweakBinding> bindings;
  Row(TweakBinding b) { bindings.push_back(std::move(b)); }                   // NOLINT: a row is a binding
  Row(std::vector<TweakBinding> group) : bindings(std::move(group)) {}       // NOLINT: or a group
};

// The bindings of rows, in their visual order.
inline std::vector<TweakBinding> Rows(std::initializer_list<Row> rows) {
  std::vector<TweakBinding> out;
  for (const Row& r : rows) out.insert(out.end(), r.bindings.begin(), r.bindings.end());
  return out;
}

}  // namespace bt::tweaks
