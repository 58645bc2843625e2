#include "platform/win32/win32_console.h"

#include <iostream>
#include <ostream>

#include "platform/text.h"
#include "platform/win32/win32_util.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace bt::win32 {
namespace {

// Collects UTF-8 and writes whole characters to the console as UTF-16.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}
  ~ConsoleBuffer() override { Write(true); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n' || pending_.size() >= 4096) Write(false);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    if (pending_.find('\n') != std::string::npos || pending_.size() >= 4096) Write(false);
    return n;
  }
  int sync() override {
    Write(false);
    return 0;
  }

 private:
  // A character cut short waits for its last bytes, unless nothing more will come.
  void Write(bool last) {
    const std::size_t whole = last ? pending_.size() : Utf8WholeLength(pending_);
    if (whole == 0) return;
    std::wstring text = Wide(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    const wchar_t* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(left < 8192 ? left : 8192);
      if (!WriteConsoleW(console_, at, chunk, &written, nullptr) || written == 0) return;
      at += written;
      left -= written;
    }
  }

  HANDLE console_;
  std::string pending_;
};

}  // namespace

struct Utf8ConsoleOutput::Redirect {
  std::ostream& stream;
  std::streambuf* previous;
  ConsoleBuffer buffer;
  Redirect(std::ostream& s, HANDLE console) : stream(s), previous(s.rdbuf()), buffer(console) {
    stream.flush();
    stream.rdbuf(&buffer);
  }
  ~Redirect() {
    stream.flush();
    stream.rdbuf(previous);
  }
};

std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> out;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return out;
  for (int i = 0; i < count; ++i) out.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return out;
}

Utf8ConsoleOutput::Utf8ConsoleOutput() {
  const std::pair<std::ostream*, DWORD> streams[] = {{&std::cout, STD_OUTPUT_HANDLE}, {&std::cerr, STD_ERROR_HANDLE}};
  for (const auto& [stream, id] : streams) {
    HANDLE h = GetStdHandle(id);
    DWORD mode = 0;
    // Only a console takes characters; a file or a pipe gets the bytes as they are.
    if (h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode))
      redirects_.push_back(std::make_unique<Redirect>(*stream, h));
  }
}

Utf8ConsoleOutput::~Utf8ConsoleOutput() = default;

}  // namespace bt::win32
