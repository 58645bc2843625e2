#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace bt {

// The shell's file-name pattern rules (PathMatchSpecW): '*' any run of characters,
// '?' exactly one, letter case ignored per UTF-16 unit; several patterns separated by ';'
// (blanks before each skipped, after it kept); the whole pattern "*.*" matches every name.
// The patterns are split and case-folded once, so a walk over many names folds each
// name once, however many patterns there are.
class NamePattern {
 public:
  explicit NamePattern(std::string_view patterns);
  bool Matches(std::string_view name) const;  // name in UTF-8

 private:
  struct Mask {
    std::u16string text;    // folded
    std::u16string suffix;  // the folded literal text after its last '*' (a quick refusal)
    bool wild = false;      // holds '*' or '?'
  };
  bool all_ = false;
  std::vector<Mask> masks_;
};

}  // namespace bt
