// Asks for the forced shut-down and checks that the system takes it: the request is
// accepted and the system ends this process. Under Wine the "system" is the Wine prefix of
// the test run: every program in it is ended, so CTest runs this check on its own.
//
// Exit codes: 0 ended by the system, 4 request refused, 5 accepted but not ended,
// 77 not run (not under Wine: on a real Windows PC this would switch the computer off; or
// not in the private prefix of scripts/test-windows.sh).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/power_off.h"

namespace {

bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

int main() {
  if (!UnderWine()) {
    std::puts("not under Wine: the shut-down request is not tried");
    return 77;
  }
  // A developer's own Wine prefix may run other programs: only the test run's prefix made
  // by scripts/test-windows.sh is shut down.
  if (std::getenv("HAKARIN_PRIVATE_WINE_PREFIX") == nullptr) {
    std::puts("not in a private Wine prefix: the shut-down request is not tried");
    return 77;
  }
  const hakarin::Status st = hakarin::platform::RequestPowerOff();
  if (!st) {
    std::printf("shut-down request refused: %s\n", st.message().c_str());
    return 4;
  }
  std::puts("shut-down request accepted");
  std::fflush(stdout);
  ::Sleep(60000);
  std::puts("not ended by the shut-down");
  return 5;
}
