#include "platform/sim/sim_wql.h"

#include "platform/text.h"

namespace bt::sim {
namespace {

struct Token {
  enum Kind { Word, Text, Number, Punct, Braced } kind;
  std::string text;
};

// Reads a quoted literal starting at s[i] (the quote). A backslash escapes a backslash
// or a quote, as WQL writes paths ('\\Windows\\'); before anything else it is itself.
bool ReadQuoted(std::string_view s, size_t& i, std::string* out) {
  char q = s[i++];
  out->clear();
  while (i < s.size()) {
    char c = s[i++];
    if (c == q) return true;
    if (c == '\\' && i < s.size() && (s[i] == '\\' || s[i] == '\'' || s[i] == '"')) c = s[i++];
    *out += c;
  }
  return false;
}

std::optional<std::vector<Token>> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (IsNameChar(c) && !(c >= '0' && c <= '9')) {
      size_t b = i;
      while (i < s.size() && IsNameChar(s[i])) ++i;
      out.push_back({Token::Word, std::string(s.substr(b, i - b))});
    } else if ((c >= '0' && c <= '9') || (c == '-' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9')) {
      size_t b = i++;
      while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
      out.push_back({Token::Number, std::string(s.substr(b, i - b))});
    } else if (c == '\'' || c == '"') {
      std::string text;
      if (!ReadQuoted(s, i, &text)) return std::nullopt;
      out.push_back({Token::Text, std::move(text)});
    } else if (c == '{') {
      // An object path, kept raw up to the brace that closes it outside quotes.
      size_t b = ++i;
      char quote = 0;
      for (; i < s.size(); ++i) {
        if (quote) {
          if (s[i] == '\\' && i + 1 < s.size()) ++i;
          else if (s[i] == quote) quote = 0;
        } else if (s[i] == '\'' || s[i] == '"') {
          quote = s[i];
        } else if (s[i] == '}') {
          break;
        }
      }
      if (i >= s.size()) return std::nullopt;
      out.push_back({Token::Braced, std::string(s.substr(b, i - b))});
      ++i;
    } else if (c == '*' || c == '=' || c == ',') {
      out.push_back({Token::Punct, std::string(1, c)});
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string Quote(std::string_view v) {
  std::string out = "\"";
  for (char c : v) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Class, Class=@, Class.Key="value", Class.Key='value',Key2=3.
std::optional<ObjectPath> ParseObjectPath(std::string_view s) {
  ObjectPath p;
  size_t i = 0;
  while (i < s.size() && IsNameChar(s[i])) ++i;
  if (i == 0) return std::nullopt;
  p.className = std::string(s.substr(0, i));
  if (i == s.size()) return p;
  if (s.substr(i) == "=@") return p;
  if (s[i] != '.') return std::nullopt;
  ++i;
  while (true) {
    size_t b = i;
    while (i < s.size() && IsNameChar(s[i])) ++i;
    if (i == b || i >= s.size() || s[i] != '=') return std::nullopt;
    std::string key(s.substr(b, i - b));
    ++i;
    std::string value;
    if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
      if (!ReadQuoted(s, i, &value)) return std::nullopt;
    } else {
      size_t v = i;
      while (i < s.size() && s[i] != ',') ++i;
      value = std::string(s.substr(v, i - v));
      if (value.empty()) return std::nullopt;
    }
    p.keys.emplace_back(std::move(key), std::move(value));
    if (i == s.size()) return p;
    if (s[i] != ',') return std::nullopt;
    ++i;
  }
}

std::string InstancePath(std::string_view cls, std::string_view key, std::string_view value) {
  return std::string(cls) + "." + std::string(key) + "=" + Quote(value);
}

const std::string* KeyValue(const ObjectPath& p, std::string_view key) {
  for (const auto& [k, v] : p.keys)
    if (IEquals(k, key)) return &v;
  return nullptr;
}

std::optional<WqlQuery> ParseWql(std::string_view text) {
  auto toks = Tokenize(text);
  if (!toks) return std::nullopt;
  const std::vector<Token>& t = *toks;
  size_t i = 0;
  auto word = [&](std::string_view w) {
    if (i < t.size() && t[i].kind == Token::Word && IEquals(t[i].text, w)) {
      ++i;
      return true;
    }
    return false;
  };
  auto punct = [&](char c) {
    if (i < t.size() && t[i].kind == Token::Punct && t[i].text[0] == c) {
      ++i;
      return true;
    }
    return false;
  };
  auto name = [&](std::string* out) {
    if (i < t.size() && t[i].kind == Token::Word) {
      *out = t[i++].text;
      return true;
    }
    return false;
  };

  WqlQuery q;
  if (word("select")) {
    q.kind = WqlQuery::Kind::Select;
    if (!punct('*') || !word("from") || !name(&q.className)) return std::nullopt;
    if (word("where")) {
      do {
        std::string prop;
        if (!name(&prop) || !punct('=') || i >= t.size()) return std::nullopt;
        const Token& v = t[i++];
        if (v.kind == Token::Text || v.kind == Token::Number) {
          q.where.emplace_back(prop, v.text);
        } else if (v.kind == Token::Word && (IEquals(v.text, "true") || IEquals(v.text, "false"))) {
          q.where.emplace_back(prop, v.text);
        } else {
          return std::nullopt;
        }
      } while (word("and"));
    }
  } else if (word("associators")) {
    q.kind = WqlQuery::Kind::Associators;
    if (!word("of") || i >= t.size() || t[i].kind != Token::Braced) return std::nullopt;
    q.objectPath = Trim(t[i++].text);
    if (!ParseObjectPath(q.objectPath)) return std::nullopt;
    if (word("where")) {
      bool any = false;
      while (i < t.size()) {
        std::string* slot = word("assocclass") ? &q.assocClass : word("resultrole") ? &q.resultRole : nullptr;
        if (slot == nullptr || !slot->empty() || !punct('=') || !name(slot)) return std::nullopt;
        any = true;
      }
      if (!any) return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  return q;
}

}  // namespace bt::sim
