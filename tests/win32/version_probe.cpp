// Prints the version of each program named on its command line as Windows reads it, one
// line each: the file version, the product version, the FileVersion and ProductVersion
// texts and the product name, separated by tabs; "none" for a file without one. For the
// installer test, which runs it under Wine on the installed programs.
#include <windows.h>
// After windows.h, which declares what it uses.
#include <shellapi.h>

#include <cstdio>

#include "tests/win32/file_version.h"
#include "win32/text.h"

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const auto v = hakarin::test::ReadFileVersion(argv[i]);
    if (!v) {
      std::printf("none\n");
      status = 1;
      continue;
    }
    std::printf("%s\t%s\t%s\t%s\t%s\n", v->numbers.c_str(), v->productNumbers.c_str(),
                hakarin::win32::Utf8(v->fileText).c_str(),
                hakarin::win32::Utf8(v->productText).c_str(),
                hakarin::win32::Utf8(v->productName).c_str());
  }
  ::LocalFree(argv);
  return status;
}
