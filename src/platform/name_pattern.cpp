#include "platform/name_pattern.h"

#include <array>

#include "platform/text.h"

namespace bt {
namespace {

// Case is ignored per UTF-16 unit, as the wide shell functions compare.
const std::array<char16_t, 0x10000>& FoldTable() {
  static const std::array<char16_t, 0x10000> table = [] {
    std::array<char16_t, 0x10000> t{};
    for (std::uint32_t u = 0; u < t.size(); ++u) {
      t[u] = static_cast<char16_t>(u);
      if (u < 0x80) {
        if (u >= 'A' && u <= 'Z') t[u] = static_cast<char16_t>(u + 32);
        continue;
      }
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      std::u16string f = Utf8ToUtf16(FoldCase(Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(u)))));
      if (f.size() == 1) t[u] = f[0];
    }
    return t;
  }();
  return table;
}

void FoldInto(std::string_view utf8, std::u16string& out) {
  const auto& fold = FoldTable();
  out.clear();
  bool ascii = true;
  for (unsigned char c : utf8)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) {
    out.resize(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) out[i] = fold[static_cast<unsigned char>(utf8[i])];
    return;
  }
  out = Utf8ToUtf16(utf8);
  for (char16_t& c : out) c = fold[c];
}

// One folded pattern against the whole folded name: '*' any run (also empty), '?'
// exactly one unit. Greedy with one backtrack point, so no pattern can make it take
// exponential time.
bool MatchOne(std::u16string_view name, std::u16string_view mask) {
  std::size_t n = 0, m = 0, starM = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (starM != std::u16string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

}  // namespace

NamePattern::NamePattern(std::string_view patterns) {
  if (patterns == "*.*") {
    all_ = true;
    return;
  }
  std::u16string folded;
  FoldInto(patterns, folded);
  std::u16string_view rest = folded;
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == u' ') rest.remove_prefix(1);
    std::size_t semi = rest.find(u';');
    Mask mask;
    mask.text = std::u16string(rest.substr(0, semi));
    mask.wild = mask.text.find_first_of(u"*?") != std::u16string::npos;
    std::size_t star = mask.text.rfind(u'*');
    if (star != std::u16string::npos) {
      std::u16string tail = mask.text.substr(star + 1);
      if (tail.find(u'?') == std::u16string::npos) mask.suffix = std::move(tail);
    }
    masks_.push_back(std::move(mask));
    if (semi == std::u16string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
}

bool NamePattern::Matches(std::string_view name) const {
  if (all_) return true;
  thread_local std::u16string folded;
  FoldInto(name, folded);
  const std::u16string_view n = folded;
  for (const Mask& m : masks_) {
    if (!m.wild) {
      if (n == m.text) return true;
      continue;
    }
    if (n.size() < m.suffix.size() || n.substr(n.size() - m.suffix.size()) != m.suffix) continue;
    if (MatchOne(n, m.text)) return true;
  }
  return false;
}

}  // namespace bt
