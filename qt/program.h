// The Linux program's toolkit: the run of app/program.h in Qt, its tray window with the
// notification-area icon, the alive note's timer, logind's sleep, the screen's lock, the
// time without input, the stop signals and the commands of later starts over the session
// bus.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/program.h"

namespace hakarin::qt {

class QtToolkit final : public Toolkit {
 public:
  // `argv`: the program's own arguments, kept for Qt and for a start anew. Install the stop
  // signals (qt/stop_signals.h) before.
  explicit QtToolkit(char** argv) : argv_(argv) {}

  int HandOver(const std::filesystem::path& dir, forms::InstanceCommand command) override;
  bool PrepareDisplay() override;
  void ShowRefusal(const forms::BoxRequest& box) override;
  std::optional<std::string> SaveAnswerForTests() const override;
  std::unique_ptr<TrayRun> MakeTray(MainModule& module, const std::filesystem::path& dir,
                                    const platform::InstanceLock& lock) override;

 private:
  char** argv_;
  bool headless_ = false;  // no display: Qt runs offscreen, no box is shown
};

}  // namespace hakarin::qt
