// What a start of the program settles before it makes any window, the same with every
// toolkit: its command line, the directory of its files, the lock on that directory, and
// so whether it runs, hands a command to the instance that runs, refuses or just ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "core/main_module.h"
#include "platform/os.h"

namespace hakarin {

struct Start {
  enum class Next {
    kExit,      // ends now with `exitCode` (help, wrong arguments, a plain second start,
                // --show quit with none running), having said what there was to say
    kHandOver,  // hands `commandLine.show` to the instance running from `dir`
    kRefuse,    // cannot record: says `refusal` (in a box too, where there is a display)
    kRun,       // holds `lock` on `dir`: records START and runs
  };
  Next next = Next::kExit;
  int exitCode = 0;
  CommandLine commandLine;
  std::filesystem::path dir;
  std::unique_ptr<platform::InstanceLock> lock;
  std::string refusal;
};

// Reads the command line (the arguments after the program's name), makes the directory of
// the files when it is missing and takes the lock on it.
Start PrepareStart(const std::vector<std::string_view>& args);

// Begins the run of the instance that holds the lock: sleep records and locks as the
// command line and hakarin.ini say (what of that file does not read is told on stderr), the
// module's notices on stderr, the END of a run that stopped without one, then START; and removes
// the new files that a killed run left half-written (only the lock holder may touch them).
MainModule::RunStart BeginRun(MainModule& module, const CommandLine& commandLine);

// How often the running program rewrites its alive note (MainModule::TouchAliveNote).
std::chrono::milliseconds AliveNoteInterval(const CommandLine& commandLine);

// The clock that runs on through sleep that the run compares its wall clock with: the
// system's (platform::SystemRunningClock). For the tests of the whole program, which set the
// wall clock through a file, HAKARIN_TEST_RUNNING_CLOCK names a file that holds the running
// clock's moment instead, as "yyyy-mm-dd hh:mm:ss" (unreadable: no reading); naming the
// wall clock's own file gives a running clock that follows it, which sees no step.
std::unique_ptr<RunningClock> MakeRunningClock();

// The exit status of a start that records nothing: no directory for the files, or no lock.
inline constexpr int kExitCannotRecord = 2;

// How long a later start waits for a running instance that is still starting to take its
// command.
inline constexpr std::chrono::milliseconds kInstanceStartWait{10000};

}  // namespace hakarin
