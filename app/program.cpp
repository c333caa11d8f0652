// The run in the order that makes END exactly once, the same with every toolkit.
#include "app/program.h"

#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/start.h"
#include "core/notice.h"
#include "platform/text_encoding.h"

namespace hakarin {

int RunProgram(Toolkit& toolkit, const std::vector<std::string_view>& args) {
  return RunFromStart(toolkit, PrepareStart(args));
}

int RunFromStart(Toolkit& toolkit, Start start) {
  switch (start.next) {
    case Start::Next::kExit:
      return start.exitCode;
    case Start::Next::kHandOver:
      return toolkit.HandOver(start.dir, *start.commandLine.show);
    case Start::Next::kRefuse:
    case Start::Next::kRun:
      break;
  }

  const bool interactive = toolkit.PrepareDisplay();
  if (start.next == Start::Next::kRefuse) {
    // No directory for the files can be had, or no lock on it (so another instance could
    // be recording beside this one unseen): said on stderr and, with a display, in a box.
    const forms::BoxRequest box = forms::CannotStartMessage(start.refusal);
    Notice(box.prompt);
    if (interactive)
      toolkit.ShowRefusal(box);
    return kExitCannotRecord;
  }

  const CommandLine& commandLine = start.commandLine;
  platform::SystemClock clock;
  const std::unique_ptr<RunningClock> running = MakeRunningClock();
  platform::OsFileSystem fs;
  // Every file of the run in the directory that was locked, even should it be moved away.
  fs.HoldDirectory(start.dir, *start.lock);
  MainModule module(start.dir, clock, fs, running.get());
  module.setShiftJisDecoder(platform::ShiftJisToUtf8);
  // The END of a run that stopped without one, then START.
  const MainModule::RunStart run = BeginRun(module, commandLine);

  const std::unique_ptr<TrayRun> window = toolkit.MakeTray(module, start.dir, *start.lock);
  if (const std::optional<std::string> answer = toolkit.SaveAnswerForTests())
    window->AnswerSaveDialogsWith(*answer);
  forms::FormInitForm& tray = window->tray();
  tray.SetInteractive(interactive);
  // Told on stderr at once; the box waits for the loop, where every stop road still records
  // END while it is open.
  tray.ReportRunStartLater(run);
  window->KeepEndOnAbruptExit();
  tray.FormLoad();
  window->TellIconUnseen();

  // The commands of `--show`, given to this start or handed over by later ones: from the
  // loop, since a command may wait on the user in a message box.
  window->ListenForCommands();
  if (commandLine.show)
    window->RunCommandLater(*commandLine.show);
  // The last moment the program was seen alive, for the next start should this run stop
  // without END: the program's only wake-up while it idles.
  window->KeepAliveNote(AliveNoteInterval(commandLine));
  // END before the computer sleeps, START when it wakes.
  if (commandLine.sleepRecords)
    window->WatchSleep();
  // The screen's lock: one long enough to count as away ends the period (MainModule).
  // Watched whether or not the settings follow locks now: the options may turn them on at
  // once.
  window->WatchScreenLocks();
  // Time without input, one away with the lock, asked for only while the settings follow
  // it (MainModule::setIdleSource).
  module.setIdleSource(&window->WatchIdle());

  const int rc = window->RunLoop();
  // Every way out of the loop ends here: nobody is there to answer a box any more, and END
  // is recorded once (an unload after the first does nothing).
  tray.SetInteractive(false);
  tray.FormUnload();
  module.setIdleSource(nullptr);
  window->Unwatch();
  return rc;
}

}  // namespace hakarin
