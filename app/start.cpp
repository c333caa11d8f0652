#include "app/start.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "core/notice.h"
#include "forms/forminitform.h"

namespace hakarin {
namespace {

// The running clock of the tests of the whole program: the moment a file holds.
class FileRunningClock final : public RunningClock {
 public:
  explicit FileRunningClock(std::filesystem::path file) : file_(std::move(file)) {}
  std::optional<std::int64_t> Milliseconds() const override {
    std::ifstream in(file_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    if (text.size() != 19 || text[10] != ' ')
      return std::nullopt;
    std::replace(text.begin(), text.begin() + 10, '-', '/');
    const std::optional<LocalDateTime> at = ParseDateTime(text.substr(0, 10), text.substr(11));
    if (!at)
      return std::nullopt;
    return SecondsBetween(LocalDateTime{}, *at) * 1000;
  }

 private:
  std::filesystem::path file_;
};

}  // namespace

std::unique_ptr<RunningClock> MakeRunningClock() {
  if (const char* file = std::getenv("HAKARIN_TEST_RUNNING_CLOCK"); file != nullptr && *file != 0)
    return std::make_unique<FileRunningClock>(file);
  return std::make_unique<platform::SystemRunningClock>();
}

Start PrepareStart(const std::vector<std::string_view>& args) {
  Start s;
  s.commandLine = ParseCommandLine(args);
  if (!s.commandLine.error.empty()) {
    Notice(s.commandLine.error + "（使い方は hakarin --help）");
    s.exitCode = 2;
    return s;
  }
  if (s.commandLine.help) {
    std::fputs(UsageText().c_str(), stdout);
    return s;
  }

  // The logs, HK.ini and the lock live in one directory, made here when it is missing.
  const platform::DataDirectoryChoice data = platform::DataDirectory();
  const Status dirReady =
      data.error.empty() ? platform::MakeDataDirectory(data.dir) : Status::Error(data.error);
  s.dir = data.dir;
  if (!dirReady) {
    s.next = Start::Next::kRefuse;
    s.refusal = dirReady.message();
    return s;
  }
  platform::InstanceLock::Result lock =
      platform::InstanceLock::TryAcquire(s.dir, forms::FormInitForm::kTitle);
  switch (lock.outcome) {
    case platform::InstanceLock::Outcome::kHeldByOther:
      // A plain second start ends at once and touches nothing; one given a command hands
      // it over first.
      if (s.commandLine.show)
        s.next = Start::Next::kHandOver;
      return s;
    case platform::InstanceLock::Outcome::kUnavailable:
      s.next = Start::Next::kRefuse;
      s.refusal = forms::NoLockReason(lock.error);
      return s;
    case platform::InstanceLock::Outcome::kAcquired:
      break;
  }
  if (s.commandLine.show == forms::InstanceCommand::kQuit) {
    // Nothing runs that could be ended; starting only to end would record an empty period.
    Notice("起動中のＨＫＲはありません");
    return s;
  }
  s.next = Start::Next::kRun;
  s.lock = std::move(lock.lock);
  return s;
}

MainModule::RunStart BeginRun(MainModule& module, const CommandLine& commandLine) {
  module.setSleepRecords(commandLine.sleepRecords);
  // hakarin.ini: what does not read is told and its default used; the file stays.
  const ProgramSettingsFile::Loaded settings = module.LoadProgramSettings();
  for (const std::string& problem : settings.problems)
    Notice(problem);
  module.UseProgramSettings(settings.values);
  module.setAwayInSeconds(commandLine.awayInSeconds);
  module.setIdleInSeconds(commandLine.idleInSeconds);
  module.setNoticeSink([](const std::string& message) { Notice(message); });
  const MainModule::RunStart run = module.BeginRun();
  module.RemoveLeftoverTempFiles();
  return run;
}

std::chrono::milliseconds AliveNoteInterval(const CommandLine& commandLine) {
  if (commandLine.aliveInterval)
    return *commandLine.aliveInterval;
  return kAliveNoteInterval;
}

}  // namespace hakarin
