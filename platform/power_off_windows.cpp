#include <windows.h>

#include <string>

#include "platform/power_off.h"

namespace hakarin::platform {
namespace {

std::string ErrorText(const char* step, DWORD code) {
  return std::string(step) + " が失敗しました (エラー " + std::to_string(code) + ")";
}

// Turns on a privilege the process holds but has not enabled, such as the right to shut
// the system down.
Status EnablePrivilege(const wchar_t* name) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return Status::Error(ErrorText("OpenProcessToken", ::GetLastError()));
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  Status st;
  if (!::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) {
    st = Status::Error(ErrorText("LookupPrivilegeValue", ::GetLastError()));
  } else if (!::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) {
    st = Status::Error(ErrorText("AdjustTokenPrivileges", ::GetLastError()));
  } else if (::GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
    st = Status::Error("システムを終了する権限がありません");
  }
  ::CloseHandle(token);
  return st;
}

int CallExitWindows(unsigned flags, unsigned long reason) {
  return ::ExitWindowsEx(flags, reason);
}

ExitWindowsCall exitWindows = &CallExitWindows;

}  // namespace

void SetExitWindowsCall(ExitWindowsCall call) {
  exitWindows = call != nullptr ? call : &CallExitWindows;
}

Status RequestPowerOff() {
  // SE_SHUTDOWN_NAME, spelt out so it does not depend on the UNICODE setting.
  const Status enabled = EnablePrivilege(L"SeShutdownPrivilege");
  if (!enabled)
    return enabled;
  // Shut down and switch off, ending the programs that do not end by themselves; no reason
  // code, as for a shut-down the user chose.
  if (!exitWindows(EWX_SHUTDOWN | EWX_FORCE, 0)) {
    return Status::Error(ErrorText("ExitWindowsEx", ::GetLastError()));
  }
  return Status::Ok();
}

}  // namespace hakarin::platform
