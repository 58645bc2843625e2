#pragma once
// A console program's text on Windows: its arguments and its output as the UTF-8 the
// program's strings are, whatever the ANSI and console code pages are.
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace bt::win32 {

// The command line's arguments, program name first, in UTF-8: main's narrow arguments
// have already lost what the ANSI code page cannot hold ("Grüße" on a Cyrillic system).
std::vector<std::string> Utf8Arguments();

// While it lives, std::cout and std::cerr show their UTF-8 on a console as the characters
// they are (written as UTF-16 with WriteConsoleW, as a UTF-8 console code page is not
// written reliably before Windows 8). Output sent to a file or a pipe stays UTF-8 bytes.
class Utf8ConsoleOutput {
 public:
  Utf8ConsoleOutput();
  ~Utf8ConsoleOutput();
  Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
  Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

 private:
  struct Redirect;
  std::vector<std::unique_ptr<Redirect>> redirects_;
};

}  // namespace bt::win32
