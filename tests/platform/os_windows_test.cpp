// The Win32 platform layer on the real system (or Wine): the single-instance rule with the
// tray window's title and a second process, the durable rewrite, binary file contents, the
// program's directory and the directory of the files.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "core/file_system.h"
#include "platform/os.h"
#include "platform/power_off.h"
#include "tests/support/temp_dir.h"

namespace hakarin {
namespace {

using platform::InstanceLock;
using platform::OsFileSystem;
using test::ListDir;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Outcome = InstanceLock::Outcome;

constexpr char kKey[] = "forminitform";

// A top-level window that is never shown, as the tray window is while it runs.
class HiddenWindow {
 public:
  explicit HiddenWindow(const char* title) {
    static const ATOM atom = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = ::DefWindowProcA;
      wc.hInstance = ::GetModuleHandleA(nullptr);
      wc.lpszClassName = "HakarinTestWindow";
      return ::RegisterClassA(&wc);
    }();
    if (atom != 0) {
      hwnd_ = ::CreateWindowExA(0, "HakarinTestWindow", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    }
  }
  ~HiddenWindow() { Destroy(); }
  HiddenWindow(const HiddenWindow&) = delete;
  HiddenWindow& operator=(const HiddenWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  void Destroy() {
    if (hwnd_ != nullptr)
      ::DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }

 private:
  HWND hwnd_ = nullptr;
};

// The probe program (instance_probe.cpp) as a child process. With `hold` its stdin and
// stdout are pipes: it says "held" once it has the lock and keeps it until killed.
class Probe {
 public:
  Probe(const std::filesystem::path& dir, bool hold) {
    const auto exe = platform::ProgramDirectory() / "hakarin_instance_probe.exe";
    std::wstring cmd = L"\"" + exe.wstring() + L"\" \"" + dir.wstring() + L"\"";
    if (hold)
      cmd += L" hold";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (hold) {
      SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
      HANDLE childIn = nullptr;
      HANDLE childOut = nullptr;
      if (!::CreatePipe(&childIn, &toChild_, &sa, 0) ||
          !::CreatePipe(&fromChild_, &childOut, &sa, 0)) {
        return;
      }
      ::SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
      ::SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdInput = childIn;
      si.hStdOutput = childOut;
      si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
      started_ = ::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &si, &pi_) != 0;
      ::CloseHandle(childIn);
      ::CloseHandle(childOut);
    } else {
      started_ = ::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &si, &pi_) != 0;
    }
  }
  ~Probe() {
    if (started_) {
      ::TerminateProcess(pi_.hProcess, 1);
      ::WaitForSingleObject(pi_.hProcess, 30000);
      ::CloseHandle(pi_.hProcess);
      ::CloseHandle(pi_.hThread);
    }
    if (toChild_ != nullptr)
      ::CloseHandle(toChild_);
    if (fromChild_ != nullptr)
      ::CloseHandle(fromChild_);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  bool started() const { return started_; }

  // The exit code once the probe has ended; -1 if it is still running after a long while.
  int ExitCode() {
    if (!started_ || ::WaitForSingleObject(pi_.hProcess, 60000) != WAIT_OBJECT_0)
      return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<int>(code);
  }

  // What the holding probe printed first; "held" once it has the lock.
  std::string FirstLine() {
    std::string line;
    char c = 0;
    DWORD n = 0;
    while (line.size() < 64 && ::ReadFile(fromChild_, &c, 1, &n, nullptr) && n == 1 && c != '\n') {
      if (c != '\r')
        line += c;  // the probe's stdout is a text stream
    }
    return line;
  }

  // Ends the probe the way a crash or the task manager would.
  void Kill() {
    ::TerminateProcess(pi_.hProcess, 9);
    ::WaitForSingleObject(pi_.hProcess, 30000);
  }

 private:
  PROCESS_INFORMATION pi_{};
  HANDLE toChild_ = nullptr;
  HANDLE fromChild_ = nullptr;
  bool started_ = false;
};

// The shut-down asks Windows to switch the computer off and to end the programs that do not
// end by themselves; a refusal is told with Windows' error. (The call is replaced: the real
// one is run only under Wine, by hakarin_power_off_under_wine.)
struct ExitWindowsSeen {
  static inline int calls = 0;
  static inline unsigned flags = 0;
  static inline unsigned long reason = 1;
  static inline bool accept = true;
  static int Call(unsigned f, unsigned long r) {
    ++calls;
    flags = f;
    reason = r;
    if (!accept)
      ::SetLastError(ERROR_ACCESS_DENIED);
    return accept ? 1 : 0;
  }
};

TEST(WindowsPowerOff, AsksToShutDownAndSwitchOffForcingOtherPrograms) {
  platform::SetExitWindowsCall(&ExitWindowsSeen::Call);
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "refused");
    ExitWindowsSeen::calls = 0;
    ExitWindowsSeen::accept = accept;
    const Status st = platform::RequestPowerOff();
    ASSERT_EQ(ExitWindowsSeen::calls, 1) << st.message();
    EXPECT_EQ(ExitWindowsSeen::flags, static_cast<unsigned>(EWX_SHUTDOWN | EWX_FORCE));
    EXPECT_EQ(ExitWindowsSeen::reason, 0u);
    EXPECT_EQ(st.ok(), accept);
    if (!accept) {
      EXPECT_NE(st.message().find("ExitWindowsEx"), std::string::npos) << st.message();
      EXPECT_NE(st.message().find(std::to_string(ERROR_ACCESS_DENIED)), std::string::npos)
          << st.message();
    }
  }
  platform::SetExitWindowsCall(nullptr);
}

TEST(WindowsInstanceLock, HiddenTrayWindowMeansAnotherInstanceRuns) {
  TempDir dir;
  {
    HiddenWindow tray(kKey);
    ASSERT_NE(tray.hwnd(), nullptr);
    ASSERT_FALSE(::IsWindowVisible(tray.hwnd()));
    EXPECT_EQ(::FindWindowA(nullptr, kKey), tray.hwnd());

    // The window counts whatever directory the other instance runs from.
    auto seen = InstanceLock::TryAcquire(dir.path(), kKey);
    EXPECT_EQ(seen.outcome, Outcome::kHeldByOther);
    EXPECT_EQ(seen.lock, nullptr);
    // A window of another title is no instance of the program.
    HiddenWindow other("forminitform2");
    tray.Destroy();
    auto gone = InstanceLock::TryAcquire(dir.path(), kKey);
    EXPECT_EQ(gone.outcome, Outcome::kAcquired);
    EXPECT_NE(gone.lock, nullptr);
  }
  EXPECT_EQ(::FindWindowA(nullptr, kKey), nullptr);
}

TEST(WindowsInstanceLock, SecondInstanceEndsAtOnceWhileTheFirstHoldsTheLock) {
  TempDir dir;
  auto first = InstanceLock::TryAcquire(dir.path(), kKey);
  ASSERT_EQ(first.outcome, Outcome::kAcquired);

  // Before the first instance has a window: the lock alone turns the second one away.
  Probe second(dir.path(), false);
  ASSERT_TRUE(second.started()) << ::GetLastError();
  EXPECT_EQ(second.ExitCode(), 3);

  // In the same process a second try is refused as well, and a release frees it.
  EXPECT_EQ(InstanceLock::TryAcquire(dir.path(), kKey).outcome, Outcome::kHeldByOther);
  first.lock.reset();
  Probe third(dir.path(), false);
  EXPECT_EQ(third.ExitCode(), 0);
}

TEST(WindowsInstanceLock, KeepsTheDirectoryFromBeingMovedWhileItIsHeld) {
  TempDir parent;
  const std::filesystem::path dir = parent / "data";
  const std::filesystem::path moved = parent / "moved";
  std::filesystem::create_directory(dir);
  auto held = InstanceLock::TryAcquire(dir, kKey);
  ASSERT_EQ(held.outcome, Outcome::kAcquired) << held.error;
  EXPECT_FALSE(::MoveFileExW(dir.c_str(), moved.c_str(), 0));
  EXPECT_FALSE(::RemoveDirectoryW(dir.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  // A second start is turned away, but opening the directory does not fail it.
  EXPECT_EQ(InstanceLock::TryAcquire(dir, kKey).outcome, Outcome::kHeldByOther);
  held.lock.reset();
  EXPECT_TRUE(::MoveFileExW(dir.c_str(), moved.c_str(), 0)) << ::GetLastError();
}

TEST(WindowsInstanceLock, KilledHolderLeavesTheLockFree) {
  TempDir dir;
  Probe holder(dir.path(), true);
  ASSERT_TRUE(holder.started()) << ::GetLastError();
  ASSERT_EQ(holder.FirstLine(), "held");
  EXPECT_EQ(InstanceLock::TryAcquire(dir.path(), kKey).outcome, Outcome::kHeldByOther);

  holder.Kill();
  auto after = InstanceLock::TryAcquire(dir.path(), kKey);
  EXPECT_EQ(after.outcome, Outcome::kAcquired) << after.error;
}

TEST(WindowsInstanceLock, OneDirectoryHowEverItIsSpelledOthersAreSeparate) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  auto held = InstanceLock::TryAcquire(dir.path(), kKey);
  ASSERT_EQ(held.outcome, Outcome::kAcquired) << held.error;

  std::wstring upper = dir.path().wstring();
  ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  const std::filesystem::path sameDir[] = {
      dir.path().wstring() + L"\\",
      upper,
      dir / "sub" / "..",
      std::filesystem::path(dir.path().wstring() + L"\\.\\"),
  };
  for (const auto& spelling : sameDir) {
    EXPECT_EQ(InstanceLock::TryAcquire(spelling, kKey).outcome, Outcome::kHeldByOther)
        << spelling.string();
  }
  auto elsewhere = InstanceLock::TryAcquire(dir / "sub", kKey);
  EXPECT_EQ(elsewhere.outcome, Outcome::kAcquired) << elsewhere.error;

  // Files beside the logs play no part: made, deleted or replaced, the lock holds.
  WriteBytes(dir / ".forminitform.lock", "");
  std::filesystem::remove(dir / ".forminitform.lock");
  std::filesystem::create_directory(dir / ".forminitform.lock");
  EXPECT_EQ(InstanceLock::TryAcquire(dir.path(), kKey).outcome, Outcome::kHeldByOther);
}

TEST(WindowsInstanceLock, DirectoryThatCannotBeOpenedGivesNoLockAndSaysWhy) {
  TempDir dir;
  WriteBytes(dir / "file", "x");
  for (const auto& where : {dir / "missing", dir / "file"}) {
    auto none = InstanceLock::TryAcquire(where, kKey);
    EXPECT_EQ(none.outcome, Outcome::kUnavailable) << where.string();
    EXPECT_EQ(none.lock, nullptr);
    EXPECT_EQ(none.error.rfind("ロックするフォルダを開けません (", 0), 0u) << none.error;
  }
}

// The rewrite runs in a directory with a Japanese name, as a program folder can have: every
// file call must take the wide-character path.
class WindowsFileSystem : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::filesystem::create_directory(folder_)); }

  TempDir root_;
  const std::filesystem::path folder_ = root_.path() / L"\u30cf\u30ab\u30ea\u30f3";
  const std::filesystem::path target_ = folder_ / "HK199802.dat";
  OsFileSystem fs_;
};

TEST_F(WindowsFileSystem, RewriteReplacesTheFileAndLeavesNoTempFile) {
  WriteBytes(target_, "1\r\n\"1998/02/03\",3,\"08:59:12\",1\r\n");
  const std::string next =
      "2\r\n\"1998/02/03\",3,\"08:59:12\",1\r\n\"1998/02/03\",3,\"18:03:40\",2\r\n";
  const Status st = ReplaceFileContents(fs_, target_, next);
  ASSERT_TRUE(st) << st.message();
  EXPECT_EQ(ReadBytes(target_), next);
  EXPECT_EQ(ListDir(folder_), "HK199802.dat\n");
  // The new file is a plain one: nothing of the temp file's making stays on it.
  EXPECT_EQ(::GetFileAttributesW(target_.c_str()) &
                (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_TEMPORARY),
            0u);
}

TEST_F(WindowsFileSystem, FileHeldOpenByAnotherProgramIsKeptWhenItCannotBeReplaced) {
  const std::string old = "1\r\n\"1998/02/03\",3,\"08:59:12\",1\r\n";
  WriteBytes(target_, old);
  // An editor or a virus scanner reading the log without letting it be deleted.
  const HANDLE reader =
      ::CreateFileW(target_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const Status st = ReplaceFileContents(fs_, target_, "2\r\n");
  ::CloseHandle(reader);
  ASSERT_FALSE(st);
  // The message names the step and the file (in UTF-8) and carries the system's reason.
  EXPECT_EQ(st.message().rfind("ファイルを置き換えられません (", 0), 0u) << st.message();
  EXPECT_NE(st.message().find("\xe3\x83\x8f\xe3\x82\xab\xe3\x83\xaa\xe3\x83\xb3\\HK199802.dat"),
            std::string::npos)
      << st.message();
  EXPECT_NE(st.message().find("(エラー "), std::string::npos) << st.message();
  EXPECT_EQ(ReadBytes(target_), old);
  EXPECT_EQ(ListDir(folder_), "HK199802.dat\n");
}

TEST_F(WindowsFileSystem, FileReadForAMomentByAnotherProgramIsReplacedOnceItLetsGo) {
  WriteBytes(target_, "1\r\n\"1998/02/03\",3,\"08:59:12\",1\r\n");
  const HANDLE reader =
      ::CreateFileW(target_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // The reader lets go while the rewrite waits for it, as a scanner does after its look.
  std::thread done([reader] {
    ::Sleep(200);
    ::CloseHandle(reader);
  });
  const Status st = ReplaceFileContents(fs_, target_, "2\r\n");
  done.join();
  ASSERT_TRUE(st) << st.message();
  EXPECT_EQ(ReadBytes(target_), "2\r\n");
  EXPECT_EQ(ListDir(folder_), "HK199802.dat\n");
}

TEST_F(WindowsFileSystem, BytesGoToTheDiskAndBackUnchanged) {
  // CR LF stays two bytes, a lone LF gets no CR, Ctrl-Z ends nothing; more than one read
  // buffer's worth comes back whole.
  std::string bytes =
      "1\r\n\"a\"\n\x1a"
      "b\r";
  for (int i = 0; bytes.size() < 200000; ++i)
    bytes += static_cast<char>(i % 256);
  ASSERT_TRUE(ReplaceFileContents(fs_, target_, bytes));
  EXPECT_EQ(std::filesystem::file_size(target_), bytes.size());
  EXPECT_EQ(ReadBytes(target_).substr(0, 9), std::string("1\r\n\"a\"\n\x1a"
                                                         "b",
                                                         9));

  std::string back = "previous contents";
  ASSERT_EQ(fs_.ReadAll(target_, back), ReadOutcome::kOk);
  EXPECT_EQ(back, bytes);
  ASSERT_TRUE(ReplaceFileContents(fs_, target_, ""));
  ASSERT_EQ(fs_.ReadAll(target_, back), ReadOutcome::kOk);
  EXPECT_EQ(back, "");
}

TEST_F(WindowsFileSystem, ReadOutcomes) {
  WriteBytes(target_, "0\r\n");
  // Held open by a writer that shares nothing, as another program may hold a file.
  const auto locked = folder_ / "HK199803.dat";
  WriteBytes(locked, "0\r\n");
  const HANDLE exclusive = ::CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);

  const struct {
    std::filesystem::path path;
    ReadOutcome want;
  } cases[] = {
      {target_, ReadOutcome::kOk},
      {folder_ / "HK199804.dat", ReadOutcome::kNotFound},
      {folder_ / "missing" / "HK199804.dat", ReadOutcome::kNotFound},
      {folder_, ReadOutcome::kUnreadable},
      {locked, ReadOutcome::kUnreadable},
  };
  for (const auto& c : cases) {
    std::string out;
    const ReadResult read = fs_.ReadAll(c.path, out);
    EXPECT_EQ(read, c.want) << c.path.string();
    // A file that cannot be read comes with the reason.
    EXPECT_EQ(read.reason.empty(), c.want != ReadOutcome::kUnreadable) << read.reason;
  }
  std::string out;
  EXPECT_EQ(fs_.ReadAll(folder_, out).reason, "フォルダです");
  ::CloseHandle(exclusive);

  // Larger than any log: not read, and said so.
  const auto huge = folder_ / "HK199805.dat";
  WriteBytes(huge, "0\r\n");
  std::filesystem::resize_file(huge, kMaxReadBytes + 1);
  const ReadResult tooLarge = fs_.ReadAll(huge, out);
  EXPECT_EQ(tooLarge, ReadOutcome::kUnreadable);
  EXPECT_EQ(tooLarge.reason, TooLargeToRead());
}

TEST_F(WindowsFileSystem, TempFilesAreNewDistinctAndBesideTheTarget) {
  TempFile a;
  TempFile b;
  ASSERT_TRUE(fs_.CreateTemp(target_, a, FileOwner::kUser));
  ASSERT_TRUE(fs_.CreateTemp(target_, b, FileOwner::kUser));
  EXPECT_NE(a.path, b.path);
  EXPECT_EQ(a.path.parent_path(), folder_);
  EXPECT_EQ(b.path.parent_path(), folder_);
  // Named with the program's marker, so that start-up knows them for leftovers.
  EXPECT_TRUE(IsTempFileNameFor(a.path.filename().string(), "HK199802.dat")) << a.path.string();
  EXPECT_EQ(a.replaces, target_);
  EXPECT_TRUE(fs_.Close(a));
  EXPECT_TRUE(fs_.Close(b));
  EXPECT_TRUE(fs_.Close(b));  // closing twice is harmless
  fs_.Remove(a.path);
  fs_.Remove(b.path);
  EXPECT_EQ(ListDir(folder_), "");

  // A directory that does not exist: the reason says which file could not be made.
  TempFile c;
  const Status st = fs_.CreateTemp(folder_ / "missing" / "HK.ini", c, FileOwner::kUser);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.message().rfind("新しいファイルを作成できません (", 0), 0u) << st.message();
  EXPECT_NE(st.message().find("エラー 3"), std::string::npos) << st.message();
}

// A file the user chose to be written (CSVで保存), checked again by the save whatever the
// dialog allowed: a read-only file and a folder are refused and stay; a plain file is replaced.
TEST_F(WindowsFileSystem, ChosenFileThatMayNotBeReplacedIsRefusedAndStays) {
  const auto chosen = folder_ / "hakarin-199802.csv";
  WriteBytes(chosen, "old\r\n");
  ASSERT_TRUE(::SetFileAttributesW(chosen.c_str(), FILE_ATTRIBUTE_READONLY));
  const Status readOnly =
      ReplaceFileContents(fs_, chosen, "a,b\r\n", Flush::kYes, FileOwner::kUserChosen);
  EXPECT_FALSE(readOnly);
  EXPECT_NE(readOnly.message().find("読み取り専用のファイルです"), std::string::npos)
      << readOnly.message();
  EXPECT_EQ(ReadBytes(chosen), "old\r\n");
  EXPECT_NE(::GetFileAttributesW(chosen.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(ListDir(folder_), "hakarin-199802.csv\n");

  ASSERT_TRUE(::SetFileAttributesW(chosen.c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(ReplaceFileContents(fs_, chosen, "a,b\r\n", Flush::kYes, FileOwner::kUserChosen));
  EXPECT_EQ(ReadBytes(chosen), "a,b\r\n");

  const auto folder = folder_ / "month.csv";
  std::filesystem::create_directory(folder);
  const Status isFolder =
      ReplaceFileContents(fs_, folder, "a,b\r\n", Flush::kYes, FileOwner::kUserChosen);
  EXPECT_FALSE(isFolder);
  EXPECT_NE(isFolder.message().find("フォルダです"), std::string::npos) << isFolder.message();
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  std::filesystem::remove(folder);
  std::filesystem::remove(chosen);
}

TEST(WindowsProgramDirectory, IsTheExecutablesDirectoryWhateverTheCurrentOne) {
  const auto before = platform::ProgramDirectory();
  EXPECT_TRUE(std::filesystem::is_regular_file(before / "hakarin_platform_windows_tests.exe"))
      << before.string();
  if (const char* build = std::getenv("HAKARIN_BUILD_DIR")) {
    EXPECT_TRUE(std::filesystem::equivalent(before, std::filesystem::path(build) / "tests"));
  }
  TempDir elsewhere;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  const auto after = platform::ProgramDirectory();
  std::filesystem::current_path(cwd);
  EXPECT_EQ(after, before);
}

TEST(WindowsDataDirectory, IsTheProgramsDirectoryAndIsMadeWhenMissing) {
  // Windows builds are portable: the files live beside the executable.
  const platform::DataDirectoryChoice chosen = platform::DataDirectory();
  EXPECT_EQ(chosen.error, "");
  EXPECT_EQ(chosen.dir, platform::ProgramDirectory());
  ASSERT_TRUE(platform::MakeDataDirectory(chosen.dir)) << "there already";

  TempDir temp;
  const std::filesystem::path dir = temp.path() / "a" / "b" / "hakarin";
  ASSERT_TRUE(platform::MakeDataDirectory(dir));
  EXPECT_TRUE(std::filesystem::is_directory(dir));

  WriteBytes(temp.path() / "file", "");
  const Status blocked = platform::MakeDataDirectory(temp.path() / "file" / "hakarin");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.message().rfind("記録を保存するフォルダを作成できません (", 0), 0u)
      << blocked.message();
  EXPECT_NE(blocked.message().find("file"), std::string::npos) << blocked.message();
}

TEST(WindowsSystemClock, ReadsTheLocalTime) {
  // The C run time's local time, taken before and after, brackets the reading.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t t0 = std::time(nullptr);
    const LocalDateTime now = platform::SystemClock().Now();
    const std::time_t t1 = std::time(nullptr);
    if (t0 != t1)
      continue;
    const std::tm tm = *std::localtime(&t0);
    EXPECT_EQ(now.year, tm.tm_year + 1900);
    EXPECT_EQ(now.month, tm.tm_mon + 1);
    EXPECT_EQ(now.day, tm.tm_mday);
    EXPECT_EQ(now.hour, tm.tm_hour);
    EXPECT_EQ(now.minute, tm.tm_min);
    EXPECT_EQ(now.second, tm.tm_sec);
    return;
  }
  GTEST_SKIP() << "the second changed during every reading";
}

}  // namespace
}  // namespace hakarin
