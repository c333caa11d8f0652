// Test support: drives the real hakarin.exe the way Windows itself would, from another
// program on the same desktop: it starts the program in a directory of its own, finds its
// windows by title, sends the hidden window the icon's callback, picks menu items with the
// keyboard, reads and sets controls with their messages, answers message boxes, and reads
// the log and HK.ini.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/form_description.h"
#include "tests/support/temp_dir.h"

namespace hakarin::test {

inline constexpr DWORD kWaitMs = 15000;

// Runs `done` until it holds or `timeoutMs` has passed; the final answer.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = kWaitMs);

// The top-level window titled `title` (of class `cls` when given) once one is shown (the
// program shows its windows once they are loaded); nullptr after the wait.
HWND WaitForWindow(const std::wstring& title, const wchar_t* cls = nullptr,
                   DWORD timeoutMs = kWaitMs);
// Every top-level window titled `title`.
std::vector<HWND> WindowsTitled(const std::wstring& title);

// A window's text, as WM_GETTEXT gives it, in UTF-8.
std::string TextOf(HWND hwnd);
// The control `name` of the window `form` made from `description`.
HWND ControlOf(HWND form, const forms::FormDescription& description, std::string_view name);
// Presses a button as a click would (BM_CLICK), without waiting for what it does.
void Press(HWND button);

// The program, copied with hakarin-report.exe into a fresh directory of its own (the
// program keeps its files beside itself) and started there.
class Program {
 public:
  Program();
  // The same in `dir`, made afresh, which stays when the program is done.
  explicit Program(const std::filesystem::path& dir);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path exe() const { return dir() / "hakarin.exe"; }

  // Starts the copy with `args`; false when it cannot be started.
  bool Start(const std::vector<std::wstring>& args = {});
  // Starts another process of the copy and waits for its end; its exit code, or -1.
  int RunAgain(const std::vector<std::wstring>& args, DWORD timeoutMs = kWaitMs) const;
  // Waits for the started process's end; its exit code, or -1 when it did not end.
  int WaitForExit(DWORD timeoutMs = kWaitMs);
  bool Running() const;
  // Ends the started process without letting it record anything.
  void Kill();

  // The program's hidden window, once it is there (shown or not).
  HWND Tray(DWORD timeoutMs = kWaitMs) const;
  // Sends the hidden window the icon's callback carrying `mouseMessage`, as the shell does.
  void IconCallback(UINT mouseMessage) const;
  // Pops the menu up with the right button and picks its item `index` (counting the
  // commands only, from 0) with the keyboard.
  void Choose(int index) const;

  std::string LogBytes(const std::string& yearMonth) const;
  std::string SettingsBytes() const;

 private:
  std::optional<TempDir> temp_;
  std::filesystem::path dir_;
  PROCESS_INFORMATION process_{};
};

// The month's key and the record line the program writes for `kind` at `t`.
std::string MonthKeyOf(const SYSTEMTIME& t);
std::string RecordLine(const SYSTEMTIME& t, int kind);
// The local time now.
SYSTEMTIME Now();

// A message box of the program (titled "HKR"): its prompt and its buttons' texts.
struct Box {
  HWND hwnd = nullptr;
  std::string prompt;
  std::vector<std::pair<int, std::string>> buttons;  // id and text, left to right
  // Answers it with the button of `id` (IDOK, IDYES, IDNO, IDCANCEL).
  void Answer(int id) const;
};
// The program's message box, once one is shown; hwnd nullptr after the wait.
Box WaitForBox(DWORD timeoutMs = kWaitMs);

// A screenshot of the window `hwnd` with its frame as docs/ shows it: `name`.bmp in
// HAKARIN_SCREENSHOT_DIR (nothing when that is not set).
void Screenshot(HWND hwnd, const std::string& name);
// The same for a rectangle of the screen.
void ScreenshotOf(const RECT& area, const std::string& name);

}  // namespace hakarin::test
