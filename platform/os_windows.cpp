// The operating system layer on Windows: Win32 calls only, every file in binary mode, so
// the bytes the core hands over (CR LF included) reach the disk unchanged.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <system_error>

#include "platform/os.h"

namespace hakarin::platform {
namespace {

// Largest piece handed to one ReadFile or WriteFile call (their counts are 32-bit).
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

std::string Utf8(std::wstring_view text) {
  if (text.empty())
    return {};
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), 0x7fffffff));
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0)
    return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty())
    return {};
  const int size = static_cast<int>(std::min<std::size_t>(utf8.size(), 0x7fffffff));
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (n <= 0)
    return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

// The system's own text for an error code, followed by the code itself.
std::string SystemMessage(DWORD err) {
  wchar_t* buf = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, err, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text;
  if (n > 0 && buf != nullptr)
    text.assign(buf, n);
  if (buf != nullptr)
    ::LocalFree(buf);
  while (!text.empty() && (std::iswspace(text.back()) != 0 || text.back() == L'.')) {
    text.pop_back();
  }
  const std::string code = "エラー " + std::to_string(err);
  return text.empty() ? code : Utf8(text) + " (" + code + ")";
}

std::string Describe(const std::string& what, const std::filesystem::path& path, DWORD err) {
  return what + " (" + Utf8(path.native()) + "): " + SystemMessage(err);
}

HANDLE Handle(const TempFile& f) {
  return reinterpret_cast<HANDLE>(f.handle);
}

// The file a failure while writing a new one is told of: the file it is to replace, which
// the user knows, not the hidden new file, which is removed.
const std::filesystem::path& Shown(const TempFile& f) {
  return f.replaces.empty() ? f.path : f.replaces;
}

// Why a file the user chose to be written is refused: a read-only file, or something that
// is no file on a disk (a folder, a device, a pipe). Empty when it may be replaced, or
// when nothing is there yet.
std::string RefusedChosenFile(const std::filesystem::path& target) {
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return {};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Utf8(target.native()) + " はフォルダです。このファイルには保存しません";
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return Utf8(target.native()) + " は読み取り専用のファイルです。このファイルは置き換えません";
  const HANDLE h = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return {};
  const DWORD type = ::GetFileType(h);
  ::CloseHandle(h);
  if (type != FILE_TYPE_DISK) {
    return Utf8(target.native()) +
           " は通常のファイルではありません（デバイスかパイプです）。このファイルには保存しません";
  }
  return {};
}

// A number for the name of a new file beside a target that no other writer picks: the
// process id, a counter of this process and the clock.
std::uint64_t UniqueNumber() {
  static std::atomic<std::uint32_t> counter{0};
  LARGE_INTEGER ticks{};
  ::QueryPerformanceCounter(&ticks);
  return (std::uint64_t{::GetCurrentProcessId()} << 32) ^
         static_cast<std::uint64_t>(ticks.QuadPart) ^
         (std::uint64_t{counter.fetch_add(1)} * 0x9E3779B97F4A7C15ull);
}

}  // namespace

std::filesystem::path ProgramDirectory() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0)
      return std::filesystem::current_path();
    // A full buffer means the name was cut short: try again with more room.
    if (n < buf.size()) {
      buf.resize(n);
      return std::filesystem::path(buf).parent_path();
    }
    if (buf.size() >= 32768)
      return std::filesystem::current_path();
    buf.resize(buf.size() * 2);
  }
}

DataDirectoryChoice DataDirectory() {
  // Windows builds are portable (CMake refuses another kind there), so nothing else of the
  // environment is read.
  DataDirectoryInputs inputs;
  inputs.programDirectory = ProgramDirectory();
  return ChooseDataDirectory(BuiltInstallKind(), inputs);
}

Status MakeDataDirectory(const std::filesystem::path& dir) {
  std::filesystem::path made = dir.root_path();
  for (const auto& part : dir.relative_path()) {
    made /= part;
    if (::CreateDirectoryW(made.c_str(), nullptr))
      continue;
    const DWORD err = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(made.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      continue;
    return Status::Error(Describe("記録を保存するフォルダを作成できません", made, err));
  }
  return Status::Ok();
}

LocalDateTime SystemClock::Now() const {
  SYSTEMTIME st{};
  ::GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

std::optional<std::int64_t> SystemRunningClock::Milliseconds() const {
  return static_cast<std::int64_t>(::GetTickCount64());
}

OsFileSystem::~OsFileSystem() = default;

void OsFileSystem::HoldDirectory(const std::filesystem::path&, const InstanceLock&) {
  // The lock's handle keeps the directory where it is: its paths always name it.
}

ReadResult OsFileSystem::ReadAll(const std::filesystem::path& path, std::string& out) {
  // Others may read, write, rename or delete the file meanwhile: a reader never blocks the
  // rename of a rewrite. Opening never waits: a file another program holds without
  // sharing fails at once.
  const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
      return ReadOutcome::kNotFound;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return {ReadOutcome::kUnreadable, "フォルダです"};
    return {ReadOutcome::kUnreadable, SystemMessage(err)};
  }
  LARGE_INTEGER size{};
  // Only a plain file on a disk counts; a device name such as CON or a pipe does not.
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return {ReadOutcome::kUnreadable, "通常のファイルではありません"};
  }
  if (!::GetFileSizeEx(h, &size)) {
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    return {ReadOutcome::kUnreadable, SystemMessage(err)};
  }
  if (static_cast<std::uint64_t>(size.QuadPart) > kMaxReadBytes) {
    ::CloseHandle(h);
    return {ReadOutcome::kUnreadable, TooLargeToRead()};
  }
  out.clear();
  out.reserve(static_cast<std::size_t>(size.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      const DWORD err = ::GetLastError();
      ::CloseHandle(h);
      return {ReadOutcome::kUnreadable, SystemMessage(err)};
    }
    if (n == 0)
      break;
    out.append(buf, n);
    if (out.size() > kMaxReadBytes) {  // it grew while being read
      ::CloseHandle(h);
      return {ReadOutcome::kUnreadable, TooLargeToRead()};
    }
  }
  ::CloseHandle(h);
  return ReadOutcome::kOk;
}

Status OsFileSystem::CreateTemp(const std::filesystem::path& target, TempFile& out,
                                FileOwner owner) {
  if (owner == FileOwner::kProgram) {
    // A read-only file cannot be replaced; the program's own file gets plain attributes.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      ::SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
  }
  if (owner == FileOwner::kUserChosen) {
    // The save dialog refuses such files already; the file may have changed since.
    if (const std::string refused = RefusedChosenFile(target); !refused.empty())
      return Status::Error(refused);
  }
  const std::wstring stem = L"." + target.filename().wstring();
  DWORD err = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS);
       ++attempt) {
    const std::filesystem::path candidate =
        target.parent_path() / (stem + Wide(TempFileSuffix(UniqueNumber())));
    // CREATE_NEW: an existing file of that name is never opened, let alone emptied. The
    // attributes are plain ones, since the file keeps them once it takes the target's place.
    const HANDLE h = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      out.path = candidate;
      out.handle = reinterpret_cast<std::intptr_t>(h);
      out.replaces = target;
      return Status::Ok();
    }
    err = ::GetLastError();
  }
  return Status::Error(Describe("新しいファイルを作成できません", target, err));
}

Status OsFileSystem::Write(TempFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxChunk));
    DWORD n = 0;
    if (!::WriteFile(Handle(file), bytes.data(), chunk, &n, nullptr)) {
      return Status::Error(Describe("書き込みに失敗しました", Shown(file), ::GetLastError()));
    }
    if (n == 0) {
      return Status::Error(Describe("書き込みに失敗しました", Shown(file), ERROR_DISK_FULL));
    }
    bytes.remove_prefix(n);
  }
  return Status::Ok();
}

Status OsFileSystem::Sync(TempFile& file) {
  if (!::FlushFileBuffers(Handle(file))) {
    return Status::Error(
        Describe("ディスクへの書き出しに失敗しました", Shown(file), ::GetLastError()));
  }
  return Status::Ok();
}

Status OsFileSystem::Close(TempFile& file) {
  if (file.handle == -1)
    return Status::Ok();
  const BOOL closed = ::CloseHandle(Handle(file));
  file.handle = -1;
  if (!closed) {
    return Status::Error(Describe("ファイルを閉じられません", Shown(file), ::GetLastError()));
  }
  return Status::Ok();
}

Status OsFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A program that has the old file open without FILE_SHARE_DELETE (a virus scanner, a search
  // indexer, a backup or a viewer reading the log) keeps it from being replaced only while it
  // reads: the replacement is tried again for about a second before it is given up.
  constexpr int kTries = 20;
  constexpr DWORD kPauseMs = 50;
  for (int attempt = 1;; ++attempt) {
    // MOVEFILE_WRITE_THROUGH returns only once the new name is on the disk.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return Status::Ok();
    const DWORD err = ::GetLastError();
    const bool held = err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION;
    if (!held || attempt == kTries)
      return Status::Error(Describe("ファイルを置き換えられません", to, err));
    ::Sleep(kPauseMs);
  }
}

Status OsFileSystem::SyncDirectory(const std::filesystem::path&) {
  // Windows has no flush of a directory; the rename above was written through already.
  return Status::Ok();
}

void OsFileSystem::Remove(const std::filesystem::path& path) {
  if (!path.empty() && !::DeleteFileW(path.c_str()))
    ::RemoveDirectoryW(path.c_str());
}

DirEntry OsFileSystem::Inspect(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return {};
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return {DirEntry::Kind::kOther, "シンボリックリンクです"};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return {DirEntry::Kind::kOther, "フォルダです"};
  return {DirEntry::Kind::kRegular, {}};
}

std::vector<std::string> OsFileSystem::ListNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  const std::filesystem::path pattern = (dir.empty() ? std::filesystem::path(L".") : dir) / L"*";
  WIN32_FIND_DATAW found{};
  const HANDLE h = ::FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE)
    return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..")
      names.push_back(Utf8(name));
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
  return names;
}

namespace {

class MutexInstanceLock final : public InstanceLock {
 public:
  MutexInstanceLock(HANDLE mutex, HANDLE directory) : mutex_(mutex), directory_(directory) {}
  ~MutexInstanceLock() override {
    ::CloseHandle(directory_);
    ::CloseHandle(mutex_);
  }
  std::intptr_t directoryHandle() const override { return -1; }

 private:
  HANDLE mutex_;
  HANDLE directory_;
};

// Opens the directory for the lock: without FILE_SHARE_DELETE, so that while the handle is
// open nobody can move, rename or delete the directory (a move needs that sharing), and the
// logs, HK.ini and the alive note stay in the directory that was locked. Null, with the
// error, when it cannot be opened.
HANDLE OpenDirectoryInPlace(const std::filesystem::path& dir, DWORD& err) {
  const std::filesystem::path d = dir.empty() ? std::filesystem::path(L".") : dir;
  // FILE_FLAG_BACKUP_SEMANTICS opens a directory. The right to list it is asked for: the
  // sharing of a handle that holds only the right to read attributes counts for nothing.
  const DWORD access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
  HANDLE h = ::CreateFileW(d.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) {
    // Another program has it open to move or delete it: the lock is still taken, only the
    // directory is not kept in its place.
    h = ::CreateFileW(d.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) {
    err = ::GetLastError();
    return nullptr;
  }
  return h;
}

// The directory's identity as a text: the serial number of its volume and its file index,
// the same for every name of the directory (another spelling, a short name, a link or a
// junction to it), and distinct from every other directory. False, with the error, when
// it cannot be read or names no directory.
bool DirectoryIdentity(HANDLE h, std::wstring& out, DWORD& err) {
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = ::GetFileInformationByHandle(h, &info);
  err = ok ? ERROR_SUCCESS : ::GetLastError();
  if (!ok)
    return false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    err = ERROR_DIRECTORY;
    return false;
  }
  wchar_t buf[32];
  std::swprintf(buf, 32, L"%08lx-%08lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  out = buf;
  return true;
}

}  // namespace

InstanceLock::Result InstanceLock::TryAcquire(const std::filesystem::path& dir,
                                              std::string_view key) {
  // The tray window of a running instance carries the key as its title.
  const std::string title(key);
  if (::FindWindowA(nullptr, title.c_str()) != nullptr)
    return {Outcome::kHeldByOther, nullptr, {}};

  // The window appears only some time after the start; until then this mutex tells a second
  // start that the first one is on its way. It is keyed on the directory's identity, which
  // nothing done to the files in it changes. The system closes it when the process ends.
  std::wstring identity;
  DWORD identityError = ERROR_SUCCESS;
  const HANDLE directory = OpenDirectoryInPlace(dir, identityError);
  if (directory == nullptr || !DirectoryIdentity(directory, identity, identityError)) {
    if (directory != nullptr)
      ::CloseHandle(directory);
    return {Outcome::kUnavailable, nullptr,
            Describe("ロックするフォルダを開けません", dir, identityError)};
  }
  std::wstring name = L"Local\\Hakarin-" + Wide(title) + L"-" + identity;
  // Past the namespace a kernel object's name may hold no backslash.
  std::replace(name.begin() + 6, name.end(), L'\\', L'_');
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD err = ::GetLastError();
  if (mutex == nullptr) {
    // A mutex of that name made by another user or at another privilege level.
    ::CloseHandle(directory);
    if (err == ERROR_ACCESS_DENIED)
      return {Outcome::kHeldByOther, nullptr, {}};
    return {Outcome::kUnavailable, nullptr,
            "ロックできません (" + Utf8(name) + "): " + SystemMessage(err)};
  }
  if (err == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    ::CloseHandle(directory);
    return {Outcome::kHeldByOther, nullptr, {}};
  }
  return {Outcome::kAcquired, std::make_unique<MutexInstanceLock>(mutex, directory), {}};
}

}  // namespace hakarin::platform
