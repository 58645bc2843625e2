#pragma once
// A console program's text on Windows: its arguments and its output as the UTF-8 the
// program's strings are, whatever the ANSI and console code pages are.
#include <string>
#include <vector>

namespace bt::win32 {

// The command line's arguments, program name first, in UTF-8: main's narrow arguments
// have already lost what the ANSI code page cannot hold ("Grüße" on a Cyrillic system).
std::vector<std::string> Utf8Arguments();

// While it lives, a console shows the UTF-8 the program writes; output sent to a file or
// a pipe stays UTF-8 bytes. The console's own code page comes back at the end, as the
// console is shared with the shell that started the program.
class Utf8ConsoleOutput {
 public:
  Utf8ConsoleOutput();
  ~Utf8ConsoleOutput();
  Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
  Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

 private:
  unsigned previous_ = 0;  // 0: the code page was not changed
};

}  // namespace bt::win32
