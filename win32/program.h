// The Windows program's toolkit: the run of app/program.h in Win32, its hidden tray window
// with the notification-area icon, the alive note's timer, the computer's sleep and the
// screen's lock as window messages, the time without input, and the commands of later
// starts (WM_COPYDATA).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/program.h"

namespace hakarin::win32 {

class Win32Toolkit final : public Toolkit {
 public:
  int HandOver(const std::filesystem::path& dir, forms::InstanceCommand command) override;
  bool PrepareDisplay() override;
  void ShowRefusal(const forms::BoxRequest& box) override;
  std::optional<std::string> SaveAnswerForTests() const override;
  std::unique_ptr<TrayRun> MakeTray(MainModule& module, const std::filesystem::path& dir,
                                    const platform::InstanceLock& lock) override;
};

}  // namespace hakarin::win32
