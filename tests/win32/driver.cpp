/*
 * Drives the built programs from outside, as processes of their own, through the windows they put
 * up. Program copies the executables into a directory, launches one there and reads back the files
 * left beside it; the free functions find windows by title, read their text and click their
 * buttons. Clicks and keys are posted, so they return before the other process has acted, and a
 * caller must then wait for the effect, which WaitUntil does by polling. Screen areas can also be
 * saved as bitmaps.
 */
#include "tests/win32/driver.h"

#include <cstdio>
#include <fstream>

#include "platform/os.h"
#include "win32/form_window.h"
#include "win32/text.h"

namespace hakarin::test {
namespace {

constexpr DWORD kPollMs = 20;

// Quotes keep an argument with spaces in one piece: C:\t\a.exe with the argument x y gives
// "C:\t\a.exe" "x y".
std::wstring CommandLine(const std::filesystem::path& exe, const std::vector<std::wstring>& args) {
  std::wstring line = L"\"" + exe.wstring() + L"\"";
  for (const std::wstring& a : args)
    line += L" \"" + a + L"\"";
  return line;
}

// Starts `exe` in its own directory, with this program's standard streams.
bool Launch(const std::filesystem::path& exe, const std::vector<std::wstring>& args,
            PROCESS_INFORMATION& out) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  std::wstring line = CommandLine(exe, args);
  const std::wstring dir = exe.parent_path().wstring();
  // CreateProcessW may write into the command line, hence the mutable line.data(). The TRUE lets
  // the child inherit handles, without which the standard streams set above would not reach it. On
  // success the caller owns both handles in `out` and must Close them.
  return ::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                          &si, &out) != FALSE;
}

// Gives -1 when there is no process or it is still running at the timeout; the handles stay open
// either way.
int WaitFor(PROCESS_INFORMATION& p, DWORD timeoutMs) {
  if (p.hProcess == nullptr || ::WaitForSingleObject(p.hProcess, timeoutMs) != WAIT_OBJECT_0)
    return -1;
  DWORD code = 0;
  ::GetExitCodeProcess(p.hProcess, &code);
  return static_cast<int>(code);
}

void Close(PROCESS_INFORMATION& p) {
  if (p.hThread != nullptr)
    ::CloseHandle(p.hThread);
  if (p.hProcess != nullptr)
    ::CloseHandle(p.hProcess);
  // Zeroed so that a second Close does nothing and a null hProcess means no process to Kill and
  // Running.
  p = {};
}

std::string Two(int v) {
  return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

// The condition is tried before the clock, so a timeout of 0 still tests it, and once more at the
// deadline, for a change during the last sleep.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  while (!done()) {
    if (::GetTickCount64() >= deadline)
      return done();
    ::Sleep(kPollMs);
  }
  return true;
}

// Only visible windows count, and a null `cls` accepts any class. With several matches the last
// one enumerated is returned; with none by the timeout, null.
HWND WaitForWindow(const std::wstring& title, const wchar_t* cls, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        found = nullptr;
        for (HWND h : WindowsTitled(title)) {
          wchar_t name[64] = {};
          ::GetClassNameW(h, name, 64);
          if (::IsWindowVisible(h) && (cls == nullptr || lstrcmpiW(name, cls) == 0))
            found = h;
        }
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

std::vector<HWND> WindowsTitled(const std::wstring& title) {
  struct Search {
    std::wstring title;
    std::vector<HWND> found;
  } search{title, {}};
  ::EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        wchar_t text[256] = {};
        ::GetWindowTextW(h, text, 256);
        if (s->title == text)
          s->found.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Asks by message because GetWindowTextW does not fetch a control's text from another process. The
// timeouts keep a hung program from hanging the test as well.
std::string TextOf(HWND hwnd) {
  DWORD_PTR length = 0;
  if (::SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kWaitMs, &length) == 0)
    return "<no answer>";
  // WM_GETTEXT counts the terminating null in the buffer size but not in its result, so one
  // character is added here and the resize below drops it.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR got = 0;
  ::SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, kWaitMs, &got);
  text.resize(static_cast<std::size_t>(got));
  return win32::Utf8(text);
}

// A control's id is kFirstControlId plus its index in the description, so the description must be
// the one the window was made from.
HWND ControlOf(HWND form, const forms::FormDescription& description, std::string_view name) {
  const int index = description.IndexOf(name);
  EXPECT_GE(index, 0) << name;
  return ::GetDlgItem(form, win32::kFirstControlId + index);
}

// Posted, not sent: a click that opens a modal box would hold a sent message until that box
// closed.
void Press(HWND button) {
  ::PostMessageW(button, BM_CLICK, 0, 0);
}

// dir_ is initialised from temp_, so temp_ has to stay declared before it in the class.
Program::Program() : temp_(std::in_place), dir_(temp_->path()) {
  const std::filesystem::path build = platform::ProgramDirectory().parent_path();
  for (const char* exe : {"hakarin.exe", "hakarin-report.exe"})
    std::filesystem::copy_file(build / exe, dir() / exe);
}

Program::Program(const std::filesystem::path& dir) : dir_(dir) {
  // Whatever the directory held is deleted first, so pass only one whose contents can go.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path build = platform::ProgramDirectory().parent_path();
  for (const char* exe : {"hakarin.exe", "hakarin-report.exe"})
    std::filesystem::copy_file(build / exe, dir / exe);
}

// Runs before the members are destroyed, so the process has ended by the time temp_ goes; Windows
// does not delete the file of a running executable.
Program::~Program() {
  Kill();
}

bool Program::Start(const std::vector<std::wstring>& args) {
  Kill();
  return Launch(exe(), args, process_);
}

// Runs a further process beside the one in process_, which is left alone. One that outlasts the
// timeout is terminated and reported as -1, as is a failed launch.
int Program::RunAgain(const std::vector<std::wstring>& args, DWORD timeoutMs) const {
  PROCESS_INFORMATION p{};
  if (!Launch(exe(), args, p))
    return -1;
  const int code = WaitFor(p, timeoutMs);
  if (code == -1)
    ::TerminateProcess(p.hProcess, 99);
  Close(p);
  return code;
}

int Program::WaitForExit(DWORD timeoutMs) {
  return WaitFor(process_, timeoutMs);
}

bool Program::Running() const {
  return process_.hProcess != nullptr &&
         ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

void Program::Kill() {
  if (process_.hProcess == nullptr)
    return;
  // TerminateProcess only begins the ending, hence the wait after it. A process that has already
  // exited just has its handles closed.
  if (Running()) {
    ::TerminateProcess(process_.hProcess, 99);
    ::WaitForSingleObject(process_.hProcess, kWaitMs);
  }
  Close(process_);
  // Gone with the process: its window, and its icon once the shell sees the window gone.
  WaitUntil([] { return ::FindWindowW(nullptr, L"forminitform") == nullptr; });
}

// Looks with FindWindowW because the tray window is hidden, and WaitForWindow passes over hidden
// windows.
HWND Program::Tray(DWORD timeoutMs) const {
  HWND tray = nullptr;
  WaitUntil([&] { return (tray = ::FindWindowW(nullptr, L"forminitform")) != nullptr; }, timeoutMs);
  return tray;
}

// Stands in for the shell, which reports the mouse over an icon by the icon's callback message,
// here WM_MOUSEMOVE, with the mouse event in lParam.
void Program::IconCallback(UINT mouseMessage) const {
  ::PostMessageW(Tray(), WM_MOUSEMOVE, 0, static_cast<LPARAM>(mouseMessage));
}

void Program::Choose(int index) const {
  IconCallback(WM_RBUTTONDOWN);
  HWND menu = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    menu = ::FindWindowW(L"#32768", nullptr);
    return menu != nullptr && ::IsWindowVisible(menu);
  })) << "the pop-up menu did not come up";
  // The menu opens with nothing selected, so index 0 takes one Down and index 2 takes three. Down
  // skips separators, so `index` counts only the items that can be chosen.
  for (int i = 0; i <= index; ++i)
    ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
  ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(menu) || !::IsWindowVisible(menu); }))
      << "the pop-up menu did not close";
}

std::string Program::LogBytes(const std::string& yearMonth) const {
  return ReadBytes(dir() / ("HK" + yearMonth + ".dat"));
}

std::string Program::SettingsBytes() const {
  return ReadBytes(dir() / "HK.ini");
}

SYSTEMTIME Now() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  return t;
}

std::string MonthKeyOf(const SYSTEMTIME& t) {
  return std::to_string(t.wYear) + Two(t.wMonth);
}

// wDayOfWeek is 0 for Sunday, so the file's day runs from 1 to 7. Monday 5 January 2026 at
// 09:03:07 with kind 1 gives "2026/01/05",2,"09:03:07",1 and a CRLF.
std::string RecordLine(const SYSTEMTIME& t, int kind) {
  return "\"" + std::to_string(t.wYear) + "/" + Two(t.wMonth) + "/" + Two(t.wDay) + "\"," +
         std::to_string(t.wDayOfWeek + 1) + ",\"" + Two(t.wHour) + ":" + Two(t.wMinute) + ":" +
         Two(t.wSecond) + "\"," + std::to_string(kind) + "\r\n";
}

void Box::Answer(int id) const {
  ::PostMessageW(::GetDlgItem(hwnd, id), BM_CLICK, 0, 0);
}

Box WaitForBox(DWORD timeoutMs) {
  Box box;
  // #32770 is the system's dialog class, which message boxes use. On a timeout the box comes back
  // with a null hwnd, which callers must check before Answer.
  box.hwnd = WaitForWindow(L"HKR", L"#32770", timeoutMs);
  if (box.hwnd == nullptr)
    return box;
  ::EnumChildWindows(
      box.hwnd,
      [](HWND h, LPARAM p) -> BOOL {
        auto* b = reinterpret_cast<Box*>(p);
        wchar_t cls[32] = {};
        ::GetClassNameW(h, cls, 32);
        const std::string text = TextOf(h);
        if (lstrcmpiW(cls, L"Button") == 0) {
          b->buttons.emplace_back(::GetDlgCtrlID(h), text);
        } else if (text.size() > b->prompt.size()) {
          b->prompt = text;  // the prompt: the static with text (the icon has none)
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&box));
  return box;
}

void ScreenshotOf(const RECT& area, const std::string& name) {
  char dir[MAX_PATH] = {};
  // Without the variable no picture is taken, so tests can call this unconditionally.
  if (::GetEnvironmentVariableA("HAKARIN_SCREENSHOT_DIR", dir, MAX_PATH) == 0)
    return;
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;  // bottom-up, as a .bmp file holds its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, w, h, screen, area.left, area.top, SRCCOPY);
  ::GdiFlush();
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes and takes 304.
  const DWORD rowBytes = ((static_cast<DWORD>(w) * 3 + 3) / 4) * 4;
  const DWORD imageBytes = rowBytes * static_cast<DWORD>(h);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + imageBytes;
  info.bmiHeader.biSizeImage = imageBytes;
  std::filesystem::create_directories(dir);
  std::ofstream out(std::filesystem::path(dir) / (name + ".bmp"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  // The bitmap owns `bits`, so they are written before DeleteObject; the GdiFlush above makes sure
  // the batched copy has reached them.
  out.write(static_cast<const char*>(bits), imageBytes);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
}

// Copies from the screen, not from the window itself, so anything lying over the window is in the
// picture too.
void Screenshot(HWND hwnd, const std::string& name) {
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  ::Sleep(300);  // painted
  ScreenshotOf(r, name);
}

}  // namespace hakarin::test
