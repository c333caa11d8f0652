#include "win32/instance_command.h"

#include "forms/tray_form.h"
#include "win32/text.h"

namespace hakarin::win32 {
namespace {

constexpr DWORD kPollMs = 50;
constexpr UINT kReplyTimeoutMs = 5000;

}  // namespace

std::optional<std::string> CommandWordOf(const COPYDATASTRUCT& data) {
  // The size is tested before the copy: 64 bytes pass, 65 give nothing.
  if (data.dwData != kCommandData || data.lpData == nullptr || data.cbData == 0 ||
      data.cbData > kMaxCommandWord) {
    return std::nullopt;
  }
  // Copied by count, since cbData includes no closing NUL.
  return std::string(static_cast<const char*>(data.lpData), data.cbData);
}

Status SendInstanceCommand(std::string_view word, std::chrono::milliseconds wait,
                           std::chrono::milliseconds endWait) {
  // The instance makes its window once it has recorded START; until then it holds only
  // its lock.
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(wait.count());
  const std::wstring title = Wide(forms::TrayForm::kTitle);
  HWND window = nullptr;
  while ((window = ::FindWindowW(nullptr, title.c_str())) == nullptr) {
    if (::GetTickCount64() >= deadline)
      return Status::Error("起動中のＨＫＲのウィンドウが見つからないため、コマンドを渡せません");
    ::Sleep(kPollMs);
  }
  // Opened before the command goes, while the process surely is there.
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  const HANDLE process = endWait.count() > 0 ? ::OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
  // This start is what the user just did: the running instance may bring the window it
  // opens to the front with the keyboard's focus (Windows lets a program in the background
  // do that only when the one in the foreground allows it).
  ::AllowSetForegroundWindow(pid);
  COPYDATASTRUCT data{};
  data.dwData = kCommandData;
  data.cbData = static_cast<DWORD>(word.size());
  data.lpData = const_cast<char*>(word.data());
  DWORD_PTR taken = FALSE;
  const bool answered =
      ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                            SMTO_ABORTIFHUNG | SMTO_BLOCK, kReplyTimeoutMs, &taken) != 0;
  if (answered && taken == TRUE && process != nullptr)
    ::WaitForSingleObject(process, static_cast<DWORD>(endWait.count()));
  if (process != nullptr)
    ::CloseHandle(process);
  if (!answered)
    return Status::Error("起動中のＨＫＲが応答しないため、コマンドを渡せません");
  if (taken != TRUE) {
    return Status::Error("起動中のＨＫＲがコマンドを受け付けませんでした: " + std::string(word));
  }
  return Status::Ok();
}

}  // namespace hakarin::win32
