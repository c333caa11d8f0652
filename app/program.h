// The whole run of the program, the same with every toolkit: one instance, START, the
// hidden tray window, END on every way out, exactly once. RunProgram holds the order; a
// toolkit (qt/program.h on Linux, win32/program.h on Windows) gives what it needs of its
// windows, timers, watches and loop, and each toolkit's main.cpp brings the two together.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/idle_source.h"
#include "core/main_module.h"
#include "forms/boxes.h"
#include "forms/forminitform.h"
#include "forms/instance_command.h"
#include "platform/os.h"

namespace hakarin {

// The tray window of a run that recorded START and what the toolkit watches for it. Every
// event it hears goes to its tray form. Made once START is recorded; gone before the
// module it was made for.
class TrayRun {
 public:
  virtual ~TrayRun() = default;

  // The tray window's toolkit-free handlers.
  virtual forms::FormInitForm& tray() = 0;
  // For the tests of the whole program, which cannot type into a file dialog reliably:
  // every save dialog answered with `path`.
  virtual void AnswerSaveDialogsWith(std::string path) = 0;
  // Right before the tray form loads: an end of the process that never comes back to the
  // loop still unloads it, where the toolkit can end the process so.
  virtual void KeepEndOnAbruptExit() = 0;
  // Right after it loaded: says on stderr when its icon cannot be seen.
  virtual void TellIconUnseen() = 0;
  // Takes the commands of later starts from now on; each runs from the loop, like
  // RunCommandLater.
  virtual void ListenForCommands() = 0;
  // Runs `command` from the loop, unless the program is ending by then.
  virtual void RunCommandLater(forms::InstanceCommand command) = 0;
  // Rewrites the module's alive note every `interval` (MainModule::TouchAliveNote).
  virtual void KeepAliveNote(std::chrono::milliseconds interval) = 0;
  // Tells the tray form when the computer goes to sleep and when it wakes.
  virtual void WatchSleep() = 0;
  // Tells the tray form when the screen is locked and unlocked; says on stderr, while the
  // settings follow locks, when it cannot know.
  virtual void WatchScreenLocks() = 0;
  // The time without input, told to the tray form; the source the module asks for it.
  virtual IdleSource& WatchIdle() = 0;
  // Runs the loop until the program is to end; its exit status. Every way out of the loop
  // returns here.
  virtual int RunLoop() = 0;
  // After the tray form unloaded: nothing hands it an event any more (the idle watch, the
  // exit handler of KeepEndOnAbruptExit).
  virtual void Unwatch() = 0;
};

// What a toolkit gives a start of the program.
class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // A later start given a command: hands it to the instance running from `dir`; the exit
  // status.
  virtual int HandOver(const std::filesystem::path& dir, forms::InstanceCommand command) = 0;
  // Readies the display for a box or the tray window; whether a box can be shown there.
  virtual bool PrepareDisplay() = 0;
  // The box of a start that cannot record (its text is on stderr already).
  virtual void ShowRefusal(const forms::BoxRequest& box) = 0;
  // The path HAKARIN_TEST_SAVE_AS names, or nothing (unset or empty).
  virtual std::optional<std::string> SaveAnswerForTests() const = 0;
  // The tray window of `module`'s run from `dir`, which `lock` holds, with its application
  // around it: hidden, not loaded yet.
  virtual std::unique_ptr<TrayRun> MakeTray(MainModule& module, const std::filesystem::path& dir,
                                            const platform::InstanceLock& lock) = 0;
};

struct Start;

// The program from the arguments after its name to its exit status.
int RunProgram(Toolkit& toolkit, const std::vector<std::string_view>& args);
// The same from what the start settled (PrepareStart) on.
int RunFromStart(Toolkit& toolkit, Start start);

}  // namespace hakarin
