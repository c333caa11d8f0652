// Test support: the version of a program as Windows reads it from its version resource
// (what the file's properties show), through the version API.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hakarin::test {

struct FileVersion {
  std::string numbers;         // the fixed file version, "a.b.c.d"
  std::string productNumbers;  // the fixed product version
  std::wstring fileText;       // the FileVersion string
  std::wstring productText;    // the ProductVersion string
  std::wstring productName;
};

inline std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& file) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0)
    return std::nullopt;
  std::vector<unsigned char> data(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
    return std::nullopt;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr) {
    return std::nullopt;
  }
  const auto numbers = [](DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
  };
  FileVersion v;
  v.numbers = numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
  v.productNumbers = numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
  const auto text = [&data](const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!::VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) ||
        value == nullptr) {
      return std::wstring();
    }
    return std::wstring(value);
  };
  v.fileText = text(L"FileVersion");
  v.productText = text(L"ProductVersion");
  v.productName = text(L"ProductName");
  return v;
}

}  // namespace hakarin::test
