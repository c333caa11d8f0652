// The rule for the directory of the logs and HK.ini, the same on every operating system;
// the OS files gather its inputs.
#include "platform/os.h"

// Set by CMake from HAKARIN_DATA_DIR: 1 for "xdg", 0 for "portable".
#ifndef HAKARIN_DATA_DIR_XDG
#error "HAKARIN_DATA_DIR_XDG must be defined by the build"
#endif

namespace hakarin::platform {
namespace {

constexpr InstallKind kBuiltKind =
    HAKARIN_DATA_DIR_XDG ? InstallKind::kXdg : InstallKind::kPortable;

// The name of the program's own directory under the user's data directory.
constexpr const char* kDataDirectoryName = "hakarin";

bool IsAbsolute(const std::string& text) {
  return !text.empty() && std::filesystem::path(text).is_absolute();
}

}  // namespace

InstallKind BuiltInstallKind() {
  return kBuiltKind;
}

DataDirectoryChoice ChooseDataDirectory(InstallKind kind, const DataDirectoryInputs& inputs) {
  if (kind == InstallKind::kPortable)
    return {inputs.programDirectory, {}};
  // A relative XDG_DATA_HOME is ignored, as the XDG rule says: it would name a different
  // directory from every working directory the program is started in.
  if (IsAbsolute(inputs.xdgDataHome))
    return {std::filesystem::path(inputs.xdgDataHome) / kDataDirectoryName, {}};
  const std::string& home = IsAbsolute(inputs.home) ? inputs.home : inputs.accountHome;
  if (!IsAbsolute(home)) {
    return {{},
            "記録を保存するフォルダがわかりません。ホームフォルダが見つかりません"
            "（HOME が設定されておらず、アカウントにもホームフォルダがありません）"};
  }
  return {std::filesystem::path(home) / ".local" / "share" / kDataDirectoryName, {}};
}

}  // namespace hakarin::platform
