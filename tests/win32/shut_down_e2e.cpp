// Windowsの終了 answered Yes, in the private Wine prefix of the test run only: the program
// records END and asks for the forced shut-down, which ends every program of the prefix,
// this one too, so what it leaves in DIR is checked afterwards (check_shut_down.cmake).
//   win32_shut_down_e2e DIR   starts hakarin.exe in DIR and shuts down through it
// Exit codes: 0 ended by the system, 5 not ended, 6 a step failed, 77 not run (not under
// Wine, where it would switch the computer off, or not in the private prefix).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/win32/driver.h"

namespace {

bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int Fail(const char* what) {
  std::printf("failed: %s\n", what);
  std::fflush(stdout);
  return 6;
}

int ShutDown(const std::filesystem::path& dir) {
  if (!UnderWine() || std::getenv("HAKARIN_PRIVATE_WINE_PREFIX") == nullptr) {
    std::puts("not in the private Wine prefix of the test run: the shut-down is not tried");
    return 77;
  }
  hakarin::test::Program program(dir);
  if (!program.Start() || program.Tray() == nullptr)
    return Fail("hakarin.exe did not start");
  const std::string month = hakarin::test::MonthKeyOf(hakarin::test::Now());
  if (!hakarin::test::WaitUntil([&] { return !program.LogBytes(month).empty(); }))
    return Fail("no START");
  program.Choose(4);  // Windowsの終了
  const hakarin::test::Box box = hakarin::test::WaitForBox();
  if (box.hwnd == nullptr)
    return Fail("no question");
  std::puts("answering Yes");
  std::fflush(stdout);
  box.Answer(IDYES);
  ::Sleep(60000);
  std::puts("not ended by the shut-down");
  return 5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: %s DIR\n", argv[0]);
    return 2;
  }
  return ShutDown(argv[1]);
}
