/*
 * Runs the child with CreateProcessW, giving it inheritable file handles as standard streams and
 * reading the files back after it ends. Windows passes a single command line instead of an
 * argument list, so each argument is widened from UTF-8 and quoted before it is joined to the
 * others.
 */
#include <windows.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace hakarin::test {
namespace {

std::wstring Wide(const std::string& utf8) {
  // MultiByteToWideChar fails on a length of zero, so empty text is answered first. The first call
  // below only measures, the second converts.
  if (utf8.empty())
    return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// Appends `arg` to a command line so that the C run time's parser gives it back as it is:
// in quotes, a quote escaped by a backslash, backslashes before a quote doubled.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  line += L" \"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // For a\"b one backslash is pending at the quote, so 2 * 1 + 1 = 3 are written before it;
    // before any other character the count stays as it was.
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

HANDLE OpenForChild(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  // TRUE makes the handle inheritable; the child gets it only because CreateProcessW is also told
  // to inherit handles.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& stdoutTo) {
  const TempDir capture;
  const std::filesystem::path outPath = stdoutTo.empty() ? capture / "out" : stdoutTo;
  const std::filesystem::path errPath = capture / "err";

  std::wstring line;
  AppendQuoted(line, program.wstring());
  for (const std::string& arg : args)
    AppendQuoted(line, Wide(arg));
  line.erase(0, 1);  // the blank before the program's name

  HANDLE in = OpenForChild(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = OpenForChild(outPath, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = OpenForChild(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  const bool started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &si, &pi) != 0;
  // The child holds its own inherited handles, so these can be closed before the wait.
  for (HANDLE h : {in, out, err}) {
    if (h != INVALID_HANDLE_VALUE)
      ::CloseHandle(h);
  }

  ProgramRun run;
  if (!started) {
    run.err = "CreateProcessW failed: error " + std::to_string(::GetLastError());
    return run;
  }
  DWORD code = 0;
  if (::WaitForSingleObject(pi.hProcess, INFINITE) == WAIT_OBJECT_0 &&
      ::GetExitCodeProcess(pi.hProcess, &code)) {
    // Codes above 0x7FFFFFFF come out negative: 0xC0000005 gives -1073741819.
    run.exitCode = static_cast<int>(code);
  } else {
    run.err = "no exit code: error " + std::to_string(::GetLastError()) + "\n";
  }
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);
  if (stdoutTo.empty())
    run.out = ReadBytes(outPath);
  // Appended, so that a message about a missing exit code stays first.
  run.err += ReadBytes(errPath);
  return run;
}

}  // namespace hakarin::test
