#include "platform/win32/win32_console.h"

#include <cstdio>
#include <iostream>

#include "platform/win32/win32_util.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace bt::win32 {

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
  DWORD mode = 0;
  // Only a console decodes what is written to it; redirected output is taken as bytes.
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) && !GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode))
    return;
  const UINT was = GetConsoleOutputCP();
  if (was != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) previous_ = was;
}

Utf8ConsoleOutput::~Utf8ConsoleOutput() {
  if (previous_ == 0) return;
  // What is still buffered is shown in the code page it was written for.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  SetConsoleOutputCP(previous_);
}

}  // namespace bt::win32
