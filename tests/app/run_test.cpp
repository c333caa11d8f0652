// The run from a settled start to its exit status on a toolkit that stands in for Qt and
// Win32: the records the month's log holds however the loop is left (END exactly once,
// none while asleep), the command of --show run from the loop, and the starts that record
// nothing (refused, handed over, ended at once).
#include "app/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/start.h"
#include "core/idle_source.h"
#include "core/types.h"
#include "tests/forms/fake_window.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/temp_dir.h"

namespace hakarin {
namespace {

// Declared ahead because Script holds a function that takes a FakeTrayRun, while FakeTrayRun in
// turn keeps a reference to its Script.
class FakeTrayRun;

// What the stand-in toolkit does, and what it was asked.
struct Script {
  // The members down to inLoop are set by a test before the run and read by the fakes.
  bool interactive = true;
  int handOverStatus = 0;
  int loopStatus = 0;
  // What happens while the loop runs.
  std::function<void(FakeTrayRun&)> inLoop;

  // From here on the fakes write and the test reads after RunFromStart has returned, when the tray
  // object may be gone.
  std::optional<forms::InstanceCommand> handedOver;
  std::vector<forms::BoxRequest> refusals;
  bool displayPrepared = false;
  // -1 means that RunLoop was never entered, which a count of 0 could not tell apart from a loop
  // that found no window open.
  int commandsRunBeforeLoop = -1;  // windows opened before the loop ran anything
  int endsAsked = 0;               // the tray asked the toolkit to end the program
};

// The tray window on the fake shell of the form tests. The watches hand their events to
// the tray form only once they were asked for, as the real ones do.
class FakeTrayRun final : public TrayRun {
 public:
  FakeTrayRun(MainModule& module, Script& script)
      : shell_(module, boxes_), form_(module, shell_), script_(script) {}
  // The shell is destroyed together with the tray, so its value is copied out here, in the
  // destructor body, while the members still exist. This also takes in an end that was asked for
  // after the loop.
  ~FakeTrayRun() override { script_.endsAsked = shell_.ended; }

  forms::FormInitForm& tray() override { return form_; }
  void AnswerSaveDialogsWith(std::string) override {}
  void KeepEndOnAbruptExit() override {}
  void TellIconUnseen() override {}
  void ListenForCommands() override {}
  void RunCommandLater(forms::InstanceCommand command) override {
    // The command is queued in the shell rather than run at once. One queued before the loop runs
    // at the first RunPending of RunLoop, one queued by inLoop at the second.
    shell_.RunLater([this, command] { form_.RunCommand(command); });
  }
  void KeepAliveNote(std::chrono::milliseconds) override {}
  void WatchSleep() override { sleepWatched_ = true; }
  void WatchScreenLocks() override {}
  IdleSource& WatchIdle() override { return idle_; }
  // Plays one pass of an event loop and returns the scripted status, whether or not the tray asked
  // to end. The order matters: count the open windows, run what was queued before the loop, let
  // the test act, then run what the test queued.
  int RunLoop() override {
    int opened = 0;
    for (const auto& [name, count] : shell_.shown)
      opened += count;
    // Must be taken before the first RunPending; afterwards a window opened by --show would be
    // counted as well.
    script_.commandsRunBeforeLoop = opened;
    shell_.RunPending();
    if (script_.inLoop)
      script_.inLoop(*this);
    // Needed for commands that inLoop posts: in the QuitHandedOver case kQuit is still queued at
    // this point and would otherwise never run.
    shell_.RunPending();
    return script_.loopStatus;
  }
  void Unwatch() override {}

  void Sleep() {
    // A suspend that comes without a prior WatchSleep is dropped, so a run that forgets to ask for
    // the watch fails the sleep cases.
    if (sleepWatched_)
      form_.ComputerSuspending();
  }
  void Wake() {
    if (sleepWatched_)
      form_.ComputerResumed();
  }
  int Shown(const std::string& name) const {
    // A window that was never opened has no entry in the map and counts as 0.
    const auto it = shell_.shown.find(name);
    return it == shell_.shown.end() ? 0 : it->second;
  }

 private:
  // The order of these members matters: the shell is built on the boxes and the form on the shell,
  // and they are destroyed in reverse.
  test::ScriptedBoxes boxes_;
  test::FakeShell shell_;
  forms::FormInitForm form_;
  Script& script_;
  UnseenIdleSource idle_{"no desktop in this test"};
  bool sleepWatched_ = false;
};

class FakeToolkit final : public Toolkit {
 public:
  // Keeps a reference, so the Script must outlive the toolkit and the tray made from it; the tests
  // declare it first.
  explicit FakeToolkit(Script& script) : script_(script) {}
  int HandOver(const std::filesystem::path&, forms::InstanceCommand command) override {
    script_.handedOver = command;
    return script_.handOverStatus;
  }
  bool PrepareDisplay() override {
    script_.displayPrepared = true;
    return script_.interactive;
  }
  void ShowRefusal(const forms::BoxRequest& box) override { script_.refusals.push_back(box); }
  std::optional<std::string> SaveAnswerForTests() const override { return std::nullopt; }
  std::unique_ptr<TrayRun> MakeTray(MainModule& module, const std::filesystem::path&,
                                    const platform::InstanceLock&) override {
    return std::make_unique<FakeTrayRun>(module, script_);
  }

 private:
  Script& script_;
};

// The kinds of every record in the directory's logs, month by month.
std::vector<int> AllRecordedKinds(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> logs;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Two letters, six characters for year and month and four for the extension make 12, as in
    // HK199802.dat. Other files in the directory, such as the alive note, are passed over.
    if (name.size() == 12 && name.starts_with("HK") && name.ends_with(".dat"))
      logs.push_back(entry.path());
  }
  // A directory is listed in no particular order. Sorted by name, the logs come in order of year
  // and month, so a START in one month precedes its END in the next.
  std::sort(logs.begin(), logs.end());
  std::vector<int> kinds;
  for (const auto& log : logs)
    for (int kind : test::RecordedKinds(log))
      kinds.push_back(kind);
  return kinds;
}

// A start that holds the lock on `dir` and runs with `args`.
Start RunningStart(const std::filesystem::path& dir, const std::vector<std::string_view>& args) {
  Start start;
  start.next = Start::Next::kRun;
  start.commandLine = ParseCommandLine(args);
  start.dir = dir;
  platform::InstanceLock::Result lock =
      platform::InstanceLock::TryAcquire(dir, forms::FormInitForm::kTitle);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a Start.
  EXPECT_EQ(lock.outcome, platform::InstanceLock::Outcome::kAcquired) << lock.error;
  start.lock = std::move(lock.lock);
  return start;
}

struct LoopCase {
  const char* name;
  std::vector<std::string_view> args;
  std::function<void(FakeTrayRun&)> inLoop;
  std::vector<int> kinds;
  int endsAsked;  // the End command asks the toolkit to end the program
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
  // bytes of the struct.
  friend void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }
};

class LoopEndings : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopEndings, EndIsRecordedOnceAndNeverWhileAsleep) {
  const LoopCase& c = GetParam();
  test::TempDir dir;
  Script script;
  // Any value other than the default 0 shows that the exit status really comes from the loop.
  script.loopStatus = 5;
  script.inLoop = c.inLoop;
  FakeToolkit toolkit(script);
  EXPECT_EQ(RunFromStart(toolkit, RunningStart(dir.path(), c.args)), 5);
  // The log is read after the run has returned, so an END written once the loop was left is
  // included, and a second one would show up as an extra kind.
  EXPECT_EQ(AllRecordedKinds(dir.path()), c.kinds);
  EXPECT_EQ(script.endsAsked, c.endsAsked);
}

// However the loop is left, an unbroken run holds one kStart and one kEnd; endsAsked is 1 where
// the tray itself asks to end and 0 where the loop just returns. LeftAsleep has its END from the
// suspend, and leaving the loop must not add another.
INSTANTIATE_TEST_SUITE_P(
    Run, LoopEndings,
    ::testing::Values(
        LoopCase{"LeftByTheToolkit", {}, nullptr, {kStart, kEnd}, 0},
        LoopCase{"EndFromTheMenu",
                 {},
                 [](FakeTrayRun& run) { run.tray().MenuendClick(); },
                 {kStart, kEnd},
                 1},
        LoopCase{"QuitHandedOver",
                 {},
                 [](FakeTrayRun& run) { run.RunCommandLater(forms::InstanceCommand::kQuit); },
                 {kStart, kEnd},
                 1},
        LoopCase{"ClosedFromOutside",
                 {},
                 [](FakeTrayRun& run) { run.tray().ClosedFromOutside(); },
                 {kStart, kEnd},
                 1},
        LoopCase{"LeftAsleep", {}, [](FakeTrayRun& run) { run.Sleep(); }, {kStart, kEnd}, 0},
        LoopCase{"SleptAndWoke",
                 {},
                 [](FakeTrayRun& run) {
                   run.Sleep();
                   // The suspend closes the first period and the wake opens a second, which the
                   // end of the run closes: four records in all.
                   run.Wake();
                 },
                 {kStart, kEnd, kStart, kEnd},
                 0},
        LoopCase{"SleepNotRecorded",
                 {"--no-sleep-records"},
                 [](FakeTrayRun& run) {
                   // The same events as in SleptAndWoke, but with the option they leave no record,
                   // and one period spans the sleep.
                   run.Sleep();
                   run.Wake();
                 },
                 {kStart, kEnd},
                 0}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

TEST(Run, TheCommandOfShowRunsFromTheLoopOnce) {
  test::TempDir dir;
  Script script;
  int shownInLoop = -1;
  // inLoop runs after the first RunPending, so by now the queued report command has opened its
  // window.
  script.inLoop = [&shownInLoop](FakeTrayRun& run) { shownInLoop = run.Shown("formjoho"); };
  FakeToolkit toolkit(script);
  EXPECT_EQ(RunFromStart(toolkit, RunningStart(dir.path(), {"--show", "report"})), 0);
  EXPECT_EQ(script.commandsRunBeforeLoop, 0);
  EXPECT_EQ(shownInLoop, 1);
  EXPECT_EQ(AllRecordedKinds(dir.path()), (std::vector<int>{kStart, kEnd}));
}

struct NoRunCase {
  const char* name;
  Start::Next next;
  bool interactive;
  int rc;
  std::size_t refusalBoxes;
  std::optional<forms::InstanceCommand> handedOver;
  bool displayPrepared;
  friend void PrintTo(const NoRunCase& c, std::ostream* os) { *os << c.name; }
};

class StartsThatRecordNothing : public ::testing::TestWithParam<NoRunCase> {};

// All cases share one Start and differ in next and in the display. The statuses 3 for the start
// and 7 for the hand-over are distinct, so rc tells which path was taken.
TEST_P(StartsThatRecordNothing, EndWithTheirStatusAndWriteNoFile) {
  const NoRunCase& c = GetParam();
  test::TempDir dir;
  Script script;
  script.interactive = c.interactive;
  script.handOverStatus = 7;
  Start start;
  start.next = c.next;
  start.exitCode = 3;
  // Set in every case, though only HandedOver may pass it on; the others expect handedOver to stay
  // empty.
  start.commandLine.show = forms::InstanceCommand::kDays;
  start.dir = dir.path();
  start.refusal = "フォルダを作成する権限がありません";
  FakeToolkit toolkit(script);
  EXPECT_EQ(RunFromStart(toolkit, std::move(start)), c.rc);
  // The count is checked first, since the loop below passes without checking anything when there
  // are no boxes.
  ASSERT_EQ(script.refusals.size(), c.refusalBoxes);
  for (const forms::BoxRequest& box : script.refusals)
    EXPECT_NE(box.prompt.find("フォルダを作成する権限がありません"), std::string::npos)
        << box.prompt;
  EXPECT_EQ(script.handedOver, c.handedOver);
  EXPECT_EQ(script.displayPrepared, c.displayPrepared);
  // The test takes no lock of its own here, so any file found would come from the run.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// RefusedWithoutADisplay still expects displayPrepared, because PrepareDisplay is what reports
// that there is no display. Its false answer suppresses the box but leaves the exit status the
// same.
INSTANTIATE_TEST_SUITE_P(
    Run, StartsThatRecordNothing,
    ::testing::Values(NoRunCase{"EndedAtOnce", Start::Next::kExit, true, 3, 0, std::nullopt, false},
                      NoRunCase{"HandedOver", Start::Next::kHandOver, true, 7, 0,
                                forms::InstanceCommand::kDays, false},
                      NoRunCase{"RefusedWithADisplay", Start::Next::kRefuse, true,
                                kExitCannotRecord, 1, std::nullopt, true},
                      NoRunCase{"RefusedWithoutADisplay", Start::Next::kRefuse, false,
                                kExitCannotRecord, 0, std::nullopt, true}),
    [](const ::testing::TestParamInfo<NoRunCase>& info) { return info.param.name; });

}  // namespace
}  // namespace hakarin
