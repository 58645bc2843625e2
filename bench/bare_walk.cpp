// The yardstick for the program's walks under Wine: enumerates a folder tree with the
// fastest listing Windows offers (FindFirstFileExW, basic information, large fetch) and
// does nothing else; never enters a reparse point. Prints the entries it saw.
//   bench_bare_walk.exe FOLDER
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::printf("usage: bench_bare_walk.exe FOLDER\n");
    return 2;
  }
  std::vector<std::wstring> pending{argv[1]};
  unsigned long files = 0, folders = 0;
  WIN32_FIND_DATAW fd;
  while (!pending.empty()) {
    std::wstring folder = std::move(pending.back());
    pending.pop_back();
    if (folder.back() != L'\\') folder += L'\\';
    HANDLE h = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      const wchar_t* n = fd.cFileName;
      if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ++folders;
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) pending.push_back(folder + n);
      } else {
        ++files;
      }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  std::printf("files %lu folders %lu\n", files, folders);
  return 0;
}
