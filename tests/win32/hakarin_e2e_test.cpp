// The real hakarin.exe under Wine with a display, driven as Windows itself would drive it:
// START when it starts and a second start that ends at once, END exactly once on every
// stop road, the icon's double-click and menu, the report window showing the cells of
// hakarin-report --format json, the options dialog saving exactly its four values, the
// about window, the shut-down question's No and Cancel, the commands of later starts, the
// icon put back for a restarted shell, and the menu that closes on a click elsewhere.
#include <windows.h>
// After windows.h, which declares what it uses.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <tuple>

#include "app/command_line.h"
#include "core/alive_note.h"
#include "forms/about_window.h"
#include "forms/days_window.h"
#include "forms/geometry.h"
#include "forms/options_dialog.h"
#include "forms/report_window.h"
#include "platform/text_encoding.h"
#include "report/day_targets.h"
#include "report/month.h"
#include "tests/support/run_program.h"
#include "tests/win32/driver.h"
#include "tests/win32/file_version.h"
#include "win32/text.h"

namespace hakarin {
namespace {

using test::Box;
using test::Program;
using test::TextOf;
using test::WaitForBox;
using test::WaitForWindow;
using test::WaitUntil;

// The positions of the menu's commands, separators not counted.
constexpr int kMenuReport = 0;
constexpr int kMenuDays = 1;
constexpr int kMenuOptions = 2;
constexpr int kMenuEnd = 3;
constexpr int kMenuShutDown = 4;
constexpr int kMenuAbout = 5;

const std::wstring kReportTitle = win32::Wide(forms::ReportWindowDescription().caption);
const std::wstring kDaysTitle = win32::Wide(forms::DaysWindowDescription().caption);
const std::wstring kOptionsTitle = win32::Wide(forms::OptionsDialogDescription().caption);
const std::wstring kAboutTitle = win32::Wide(forms::AboutWindowDescription().caption);

SYSTEMTIME Plus(SYSTEMTIME t, int seconds) {
  FILETIME f{};
  ::SystemTimeToFileTime(&t, &f);
  ULARGE_INTEGER v{};
  v.LowPart = f.dwLowDateTime;
  v.HighPart = f.dwHighDateTime;
  v.QuadPart += static_cast<ULONGLONG>(seconds) * 10000000ULL;
  f.dwLowDateTime = v.LowPart;
  f.dwHighDateTime = v.HighPart;
  ::FileTimeToSystemTime(&f, &t);  // the weekday too
  return t;
}

// Whether `line` is the record the program writes for `kind` at some second from `from`
// to `to`.
bool RecordedBetween(const std::string& line, const SYSTEMTIME& from, const SYSTEMTIME& to,
                     int kind) {
  SYSTEMTIME t = from;
  t.wMilliseconds = 0;
  for (int s = 0; s < 600; ++s) {
    const SYSTEMTIME at = Plus(t, s);
    if (test::RecordLine(at, kind) == line)
      return true;
    if (at.wHour == to.wHour && at.wMinute == to.wMinute && at.wSecond == to.wSecond &&
        at.wDay == to.wDay)
      break;
  }
  return false;
}

// The record lines of a log, each with its CR LF; the count line first.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", begin);
    const std::size_t next = end == std::string::npos ? bytes.size() : end + 2;
    lines.push_back(bytes.substr(begin, next - begin));
    begin = next;
  }
  return lines;
}

class ProgramTest : public ::testing::Test {
 protected:
  // Starts the program and waits for its START and its hidden window.
  void StartRecording(const std::vector<std::wstring>& args = {}) {
    started = test::Now();
    ASSERT_TRUE(program.Start(args));
    ASSERT_NE(program.Tray(), nullptr) << "no window titled forminitform";
    month = test::MonthKeyOf(started);
    ASSERT_TRUE(WaitUntil([this] { return !program.LogBytes(month).empty(); }));
    recorded = test::Now();
  }
  std::string Log() const { return program.LogBytes(month); }
  // The log holds the START of this run after `before` (the lines of a seeded log), and
  // `ends` records of END after it, all at the moments they were made.
  void ExpectRecorded(const std::vector<std::string>& before, int ends) const {
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), before.size() + 2 + static_cast<std::size_t>(ends)) << Log();
    EXPECT_EQ(lines[0],
              std::to_string(before.size() + 1 + static_cast<std::size_t>(ends)) + "\r\n");
    for (std::size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(lines[i + 1], before[i]);
    EXPECT_TRUE(RecordedBetween(lines[before.size() + 1], started, recorded, 1))
        << lines[before.size() + 1];
    for (int e = 0; e < ends; ++e) {
      EXPECT_TRUE(RecordedBetween(lines[before.size() + 2 + e], recorded, test::Now(), 2))
          << lines[before.size() + 2 + e];
    }
  }

  Program program;
  SYSTEMTIME started{};
  SYSTEMTIME recorded{};
  std::string month;
};

TEST_F(ProgramTest, StartRecordsStartAndMakesTheHiddenWindowASecondStartEndsAtOnce) {
  StartRecording();
  ExpectRecorded({}, 0);
  EXPECT_EQ(Log().size(), 32u);  // "1", CR LF and one record line of 29 bytes
  HWND tray = program.Tray();
  EXPECT_FALSE(::IsWindowVisible(tray));
  EXPECT_EQ(::GetParent(tray), nullptr);

  // A plain second start, here or from another directory, ends at once and touches nothing.
  const std::string log = Log();
  EXPECT_EQ(program.RunAgain({}, 5000), 0);
  Program elsewhere;
  EXPECT_EQ(elsewhere.RunAgain({}, 5000), 0);
  EXPECT_EQ(Log(), log);
  EXPECT_EQ(test::ListDir(elsewhere.dir()), "hakarin-report.exe\nhakarin.exe\n");
  EXPECT_EQ(test::WindowsTitled(L"forminitform").size(), 1u);
  EXPECT_TRUE(program.Running());
}

TEST_F(ProgramTest, HelpAndWrongArgumentsAreAnsweredBeforeAnythingIsTouched) {
  const test::ProgramRun help = test::RunProgram(program.exe(), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, UsageText());
  const test::ProgramRun wrong = test::RunProgram(program.exe(), {"--shown", "report"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.err.find("この引数は使えません: --shown"), std::string::npos) << wrong.err;
  EXPECT_EQ(test::ListDir(program.dir()), "hakarin-report.exe\nhakarin.exe\n");
}

TEST_F(ProgramTest, AStartThatCannotSaveSaysSoAndStillEndsWhileTheBoxIsOpen) {
  // A directory in the place of the month's log: no record can be saved there.
  std::filesystem::create_directory(program.dir() /
                                    ("HK" + test::MonthKeyOf(test::Now()) + ".dat"));
  ASSERT_TRUE(program.Start());
  const Box box = WaitForBox();
  ASSERT_NE(box.hwnd, nullptr) << "no box";
  EXPECT_NE(box.prompt.find("使用記録を保存できませんでした"), std::string::npos) << box.prompt;
  ASSERT_EQ(box.buttons.size(), 1u);
  EXPECT_EQ(box.buttons[0].first, IDOK);
  // Closed from outside while the box waits for an answer: it ends all the same.
  ::PostMessageW(program.Tray(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(program.dir() /
                                            ("HK" + test::MonthKeyOf(test::Now()) + ".dat")));
}

// Sends the hidden window a power broadcast as Windows does; the answer.
LRESULT PowerBroadcast(const Program& p, WPARAM event) {
  DWORD_PTR answer = 0;
  EXPECT_NE(::SendMessageTimeoutW(p.Tray(), WM_POWERBROADCAST, event, 0, SMTO_ABORTIFHUNG,
                                  test::kWaitMs, &answer),
            0);
  return static_cast<LRESULT>(answer);
}

// Each way the program can be stopped records END once and ends it.
struct StopRoad {
  const char* name;
  std::function<void(Program&)> stop;
};

void PrintTo(const StopRoad& road, std::ostream* os) {
  *os << road.name;
}

class StopRoadTest : public ProgramTest, public ::testing::WithParamInterface<StopRoad> {};

TEST_P(StopRoadTest, RecordsEndOnceAndEnds) {
  StartRecording();
  GetParam().stop(program);
  EXPECT_EQ(program.WaitForExit(), 0);
  ExpectRecorded({}, 1);
}

const StopRoad kStopRoads[] = {
    StopRoad{"end_command", [](Program& p) { p.Choose(kMenuEnd); }},
    StopRoad{"closed_from_outside", [](Program& p) { ::PostMessageW(p.Tray(), WM_CLOSE, 0, 0); }},
    StopRoad{"end_of_the_session",
             [](Program& p) {
               HWND tray = p.Tray();
               DWORD_PTR answer = 0;
               ASSERT_NE(::SendMessageTimeoutW(tray, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                               SMTO_ABORTIFHUNG, test::kWaitMs, &answer),
                         0);
               EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));  // the session may end
               ASSERT_NE(::SendMessageTimeoutW(tray, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                               SMTO_ABORTIFHUNG, test::kWaitMs, &answer),
                         0);
               // Windows may end the process now: END is on the disk already.
               const std::vector<std::string> lines =
                   Lines(p.LogBytes(test::MonthKeyOf(test::Now())));
               ASSERT_EQ(lines.size(), 3u);
               EXPECT_EQ(lines[0], "2\r\n");
             }},
    // Asleep with no wake seen, then ended: the sleep's END is the only one.
    StopRoad{"closed_from_outside_asleep",
             [](Program& p) {
               EXPECT_EQ(PowerBroadcast(p, PBT_APMSUSPEND), TRUE);
               ::PostMessageW(p.Tray(), WM_CLOSE, 0, 0);
             }},
    StopRoad{"show_quit_from_a_later_start", [](Program& p) {
               EXPECT_EQ(p.RunAgain({L"--show", L"quit"}), 0);
             }}};

INSTANTIATE_TEST_SUITE_P(Roads, StopRoadTest, ::testing::ValuesIn(kStopRoads),
                         [](const auto& info) { return std::string(info.param.name); });

// A box that a handler of a window waits in: the options dialog refusing the unit "abc",
// the report window without a log for the month asked for.
struct OpenBox {
  const char* name;
  std::function<void(Program&)> open;
};

const OpenBox kWindowBoxes[] = {
    {"options_refusing_the_unit",
     [](Program& p) {
       p.Choose(kMenuOptions);
       HWND options = WaitForWindow(kOptionsTitle);
       ASSERT_NE(options, nullptr) << "no options dialog";
       const forms::FormDescription& d = forms::OptionsDialogDescription();
       ::SendMessageW(test::ControlOf(options, d, "combTani"), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(L"abc"));
       test::Press(test::ControlOf(options, d, "comdok"));
     }},
    {"report_without_data",
     [](Program& p) {
       p.Choose(kMenuReport);
       HWND report = WaitForWindow(kReportTitle);
       ASSERT_NE(report, nullptr) << "no report window";
       const forms::FormDescription& d = forms::ReportWindowDescription();
       ::SendMessageW(test::ControlOf(report, d, "combnen"), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(L"1999"));
       test::Press(test::ControlOf(report, d, "comdHyoji"));
     }},
};

void PrintTo(const OpenBox& box, std::ostream* os) {
  *os << box.name;
}

// Every stop road while such a box is open: the box goes with its window, END is recorded
// once and the program ends with status 0.
class WindowBoxStopRoadTest : public ProgramTest,
                              public ::testing::WithParamInterface<std::tuple<OpenBox, StopRoad>> {
};

TEST_P(WindowBoxStopRoadTest, RecordsEndOnceAndEnds) {
  StartRecording();
  std::get<0>(GetParam()).open(program);
  ASSERT_NE(WaitForBox().hwnd, nullptr) << "no box";
  std::get<1>(GetParam()).stop(program);
  EXPECT_EQ(program.WaitForExit(), 0);
  ExpectRecorded({}, 1);
}

INSTANTIATE_TEST_SUITE_P(Roads, WindowBoxStopRoadTest,
                         ::testing::Combine(::testing::ValuesIn(kWindowBoxes),
                                            ::testing::ValuesIn(kStopRoads)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// The alive note beside the logs: the moment of its period's START and the last moment the
// running program was seen alive, each "YYYY/MM/DD HH:MM:SS", a blank between them and a
// line feed after them; empty when there is none.
std::string AliveNote(const Program& p) {
  return test::ReadBytes(p.dir() / AliveNote::kFileName);
}

// The note of a period that a record line ("YYYY/MM/DD",w,"HH:MM:SS",k CR LF) starts, as
// it is written with that START.
std::string NoteOfRecord(const std::string& line) {
  const std::string moment = line.substr(1, 10) + " " + line.substr(line.find(",\"") + 2, 8);
  return moment + " " + moment + "\n";
}

// The last moment seen that a note holds, with its weekday.
SYSTEMTIME MomentOfNote(const std::string& note) {
  const std::string seen = note.substr(20);
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(std::stoi(seen.substr(0, 4)));
  t.wMonth = static_cast<WORD>(std::stoi(seen.substr(5, 2)));
  t.wDay = static_cast<WORD>(std::stoi(seen.substr(8, 2)));
  t.wHour = static_cast<WORD>(std::stoi(seen.substr(11, 2)));
  t.wMinute = static_cast<WORD>(std::stoi(seen.substr(14, 2)));
  t.wSecond = static_cast<WORD>(std::stoi(seen.substr(17, 2)));
  return Plus(t, 0);
}

// The computer sleeps and wakes while the program runs: with sleep records (the default) END
// is on the disk when the suspend broadcast returns and START follows the wake, once for
// the two wake broadcasts; with --no-sleep-records neither is written.
struct SleepCase {
  const char* name;
  std::vector<std::wstring> args;
  bool recorded;
};

class SleepTest : public ProgramTest, public ::testing::WithParamInterface<SleepCase> {
 protected:
  // The log holds one record after another of `kinds`, each made since the run started.
  void ExpectKinds(const std::vector<int>& kinds) const {
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), kinds.size() + 1) << Log();
    EXPECT_EQ(lines[0], std::to_string(kinds.size()) + "\r\n");
    std::size_t bytes = lines[0].size();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      EXPECT_TRUE(RecordedBetween(lines[i + 1], started, test::Now(), kinds[i]))
          << i << ": " << lines[i + 1];
      bytes += lines[i + 1].size();
    }
    EXPECT_EQ(Log().size(), bytes);
  }
};

TEST_P(SleepTest, EndBeforeTheSleepAndStartAfterTheWake) {
  const SleepCase& c = GetParam();
  StartRecording(c.args);
  ASSERT_NO_FATAL_FAILURE(ExpectKinds({1}));
  ASSERT_EQ(AliveNote(program), NoteOfRecord(Lines(Log())[1]));

  EXPECT_EQ(PowerBroadcast(program, PBT_APMSUSPEND), TRUE);
  // Windows may sleep as soon as the broadcast returns: what it wrote is there now.
  if (c.recorded) {
    ASSERT_NO_FATAL_FAILURE(ExpectKinds({1, 2}));
    EXPECT_EQ(AliveNote(program), "") << "a clean end leaves no note";
  } else {
    ASSERT_NO_FATAL_FAILURE(ExpectKinds({1}));
    EXPECT_NE(AliveNote(program), "");
  }

  EXPECT_EQ(PowerBroadcast(program, PBT_APMRESUMEAUTOMATIC), TRUE);
  // A user is there: the second broadcast of the same wake.
  EXPECT_EQ(PowerBroadcast(program, PBT_APMRESUMESUSPEND), TRUE);
  if (c.recorded) {
    ASSERT_NO_FATAL_FAILURE(ExpectKinds({1, 2, 1}));
    EXPECT_EQ(AliveNote(program), NoteOfRecord(Lines(Log())[3]));
  } else {
    ASSERT_NO_FATAL_FAILURE(ExpectKinds({1}));
  }

  ::PostMessageW(program.Tray(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
  ASSERT_NO_FATAL_FAILURE(
      ExpectKinds(c.recorded ? std::vector<int>{1, 2, 1, 2} : std::vector<int>{1, 2}));
  EXPECT_EQ(AliveNote(program), "");
}

INSTANTIATE_TEST_SUITE_P(Records, SleepTest,
                         ::testing::Values(SleepCase{"by_default", {}, true},
                                           SleepCase{
                                               "switched_off", {L"--no-sleep-records"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tells the hidden window of a change of the session, as Windows does once it has asked
// for them (WTSRegisterSessionNotification).
void SessionChange(const Program& p, WPARAM change) {
  DWORD_PTR answer = 0;
  EXPECT_NE(::SendMessageTimeoutW(p.Tray(), WM_WTSSESSION_CHANGE, change, 1, SMTO_ABORTIFHUNG,
                                  test::kWaitMs, &answer),
            0);
}

// The screen is locked and unlocked, with away_after_minutes=2 in hakarin.ini counted in
// seconds (--away-in-seconds): a lock of two seconds or more gives END at the lock and
// START at the unlock; an unlock at once gives nothing.
TEST_F(SleepTest, ALockLongEnoughToCountAsAwayEndsThePeriodAtTheLock) {
  test::WriteBytes(program.dir() / "hakarin.ini", "away_after_minutes=2\r\n");
  StartRecording({L"--away-in-seconds"});
  SessionChange(program, WTS_SESSION_LOCK);
  SessionChange(program, WTS_SESSION_UNLOCK);
  ASSERT_NO_FATAL_FAILURE(ExpectKinds({1}));

  const SYSTEMTIME beforeLock = test::Now();
  SessionChange(program, WTS_SESSION_LOCK);
  const SYSTEMTIME afterLock = test::Now();
  // While locked, the note keeps the lock's moment.
  const std::string note = AliveNote(program);
  EXPECT_TRUE(RecordedBetween(test::RecordLine(MomentOfNote(note), 1), beforeLock, afterLock, 1))
      << note;
  ::Sleep(3000);  // longer than the two seconds
  SessionChange(program, WTS_SESSION_UNLOCK);
  ASSERT_NO_FATAL_FAILURE(ExpectKinds({1, 2, 1}));
  EXPECT_EQ(Lines(Log())[2], test::RecordLine(MomentOfNote(note), 2));  // END at the lock
  EXPECT_FALSE(RecordedBetween(Lines(Log())[3], beforeLock, afterLock, 1)) << Lines(Log())[3];

  ::PostMessageW(program.Tray(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectKinds({1, 2, 1, 2}));
}

// Handles what comes to this thread's windows (the X server's events among them) for `ms`.
void Pump(DWORD ms) {
  const DWORD until = ::GetTickCount() + ms;
  for (DWORD now = ::GetTickCount(); static_cast<LONG>(until - now) > 0; now = ::GetTickCount()) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, until - now, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

// A window of this test on the display, which keys reach as a user types them: through the
// X server (xdotool's XTEST), whose input Wine takes only for its own windows.
class InputWindow {
 public:
  InputWindow()
      : hwnd_(::CreateWindowExW(0, L"STATIC", kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                300, 200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr)) {
    Pump(300);
  }
  ~InputWindow() {
    if (hwnd_ != nullptr)
      ::DestroyWindow(hwnd_);
    for (const PROCESS_INFORMATION& pi : started_) {
      ::CloseHandle(pi.hThread);
      ::CloseHandle(pi.hProcess);
    }
  }
  InputWindow(const InputWindow&) = delete;
  InputWindow& operator=(const InputWindow&) = delete;
  bool shown() const { return hwnd_ != nullptr; }

  // The Shift key pressed and let go in this window, which types nothing.
  void TypeAKey() {
    std::wstring command = L"xdotool search --name ^hakarin-idle-input$ windowfocus %1 key Shift_L";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Wine starts a program of the system itself when given its path on drive Z:.
    ASSERT_TRUE(::CreateProcessW(L"Z:\\usr\\bin\\xdotool", command.data(), nullptr, nullptr, FALSE,
                                 0, nullptr, nullptr, &si, &pi));
    // Wine does not see a program of the system end, and closing its handle while it runs
    // ends this process: its time, and the key's events, handled by this window's thread;
    // the handles closed with the window.
    started_.push_back(pi);
    Pump(300);
  }

 private:
  static constexpr wchar_t kTitle[] = L"hakarin-idle-input";
  HWND hwnd_;
  std::vector<PROCESS_INFORMATION> started_;
};

// No input for idle_after_minutes=2 in hakarin.ini, counted in seconds (--idle-in-seconds):
// while keys come more often than that nothing is recorded; at the next key after two
// seconds without one, END at the last key before them and START at this one.
TEST_F(SleepTest, TimeWithoutInputEndsThePeriodAtTheLastInputAndTheNextInputStartsOne) {
  test::WriteBytes(program.dir() / "hakarin.ini", "idle_after_minutes=2\r\n");
  // The keys come from a user who was there when the program started.
  InputWindow window;
  ASSERT_TRUE(window.shown());
  window.TypeAKey();
  StartRecording({L"--idle-in-seconds"});
  for (int i = 0; i < 8; ++i) {  // 4 s of keys, each 0.5 s after the last
    window.TypeAKey();
    Pump(200);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectKinds({1}));

  const SYSTEMTIME beforeLast = test::Now();
  window.TypeAKey();
  const SYSTEMTIME afterLast = test::Now();
  Pump(3500);  // away from two seconds after the key on
  ASSERT_NO_FATAL_FAILURE(ExpectKinds({1}));
  // The moment away began, in whole seconds of the time without input counted back from
  // the moment it was told: at most a second after the key.
  const auto atTheLastKey = [&](const std::string& line, int kind) {
    return RecordedBetween(line, beforeLast, Plus(afterLast, 1), kind);
  };
  // While away, the note keeps the last input's moment.
  const std::string note = AliveNote(program);
  EXPECT_TRUE(atTheLastKey(test::RecordLine(MomentOfNote(note), 2), 2)) << note;

  const SYSTEMTIME beforeReturn = test::Now();
  window.TypeAKey();
  ASSERT_TRUE(WaitUntil([this] { return Lines(Log()).size() == 4; })) << Log();
  ASSERT_NO_FATAL_FAILURE(ExpectKinds({1, 2, 1}));
  EXPECT_TRUE(atTheLastKey(Lines(Log())[2], 2)) << Lines(Log())[2];
  EXPECT_TRUE(RecordedBetween(Lines(Log())[3], beforeReturn, test::Now(), 1)) << Lines(Log())[3];

  ::PostMessageW(program.Tray(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectKinds({1, 2, 1, 2}));
}

TEST_F(SleepTest, WithoutTheSettingALockChangesNothing) {
  StartRecording({L"--away-in-seconds"});
  SessionChange(program, WTS_SESSION_LOCK);
  ::Sleep(1500);
  SessionChange(program, WTS_SESSION_UNLOCK);
  ::PostMessageW(program.Tray(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectKinds({1, 2}));
}

TEST_F(ProgramTest, AKilledRunIsEndedAtTheLastMomentItWasSeenByTheNextStart) {
  // The note rewritten every second, so that the last moment seen is not the START's.
  StartRecording({L"--alive-interval", L"1"});
  const std::string first = Lines(Log())[1];
  ASSERT_EQ(AliveNote(program), NoteOfRecord(first));
  ASSERT_TRUE(WaitUntil([&] {
    const std::string note = AliveNote(program);
    return !note.empty() && note > NoteOfRecord(first);
  })) << "the timer did not touch the note: "
      << AliveNote(program);
  program.Kill();
  const std::string note = AliveNote(program);
  ASSERT_NE(note, "") << "a killed run leaves its note";
  EXPECT_EQ(Lines(Log()), (std::vector<std::string>{"1\r\n", first}));

  // The next start ends that run (kind 3, at the note's moment), then records its START.
  const SYSTEMTIME again = test::Now();
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitUntil([&] { return Lines(Log()).size() == 4; })) << Log();
  const std::vector<std::string> lines = Lines(Log());
  EXPECT_EQ(lines[0], "3\r\n");
  EXPECT_EQ(lines[1], first);
  EXPECT_EQ(lines[2], test::RecordLine(MomentOfNote(note), 3));
  EXPECT_TRUE(RecordedBetween(lines[3], again, test::Now(), 1)) << lines[3];
  EXPECT_EQ(AliveNote(program), NoteOfRecord(lines[3]));

  // A clean end removes the note: the start after it recovers nothing.
  ::PostMessageW(program.Tray(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_EQ(AliveNote(program), "");
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitUntil([&] { return Lines(Log()).size() == 6; })) << Log();
  EXPECT_EQ(Lines(Log())[0], "5\r\n");
  EXPECT_TRUE(RecordedBetween(Lines(Log())[5], again, test::Now(), 1)) << Lines(Log())[5];
}

TEST_F(ProgramTest, TheDirectoryCannotBeMovedAwayWhileTheProgramRuns) {
  StartRecording();
  const std::filesystem::path moved = program.dir().parent_path() / L"hakarin-moved-away";
  EXPECT_FALSE(::MoveFileExW(program.dir().c_str(), moved.c_str(), 0));
  EXPECT_TRUE(std::filesystem::exists(program.dir() / "hakarin.exe"));
  ::PostMessageW(program.Tray(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectRecorded({}, 1));
  // Once the program has ended, the directory is the user's to move again.
  ASSERT_TRUE(::MoveFileExW(program.dir().c_str(), moved.c_str(), 0));
  ASSERT_TRUE(::MoveFileExW(moved.c_str(), program.dir().c_str(), 0));
}

TEST_F(ProgramTest, TheNoteNamesItsPeriodAndIsTheProgramsOwnFile) {
  const std::filesystem::path note = program.dir() / AliveNote::kFileName;
  // A folder in the note's place is removed; a note of moments no run had is dropped and
  // makes no log of its own.
  std::filesystem::create_directory(note);
  StartRecording({L"--alive-interval", L"1"});
  const std::string first = Lines(Log())[1];
  EXPECT_TRUE(std::filesystem::is_regular_file(note));
  EXPECT_EQ(AliveNote(program), NoteOfRecord(first));
  program.Kill();
  // A read-only note is replaced all the same, and its period ended at its last moment.
  test::WriteBytes(note, "0001/01/01 00:00:00 0001/01/01 00:00:00\n");
  ASSERT_TRUE(::SetFileAttributesW(note.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitUntil([&] { return Lines(Log()).size() == 3; })) << Log();
  EXPECT_FALSE(std::filesystem::exists(program.dir() / "HK000101.dat"));
  EXPECT_EQ(AliveNote(program), NoteOfRecord(Lines(Log())[2]));
  EXPECT_EQ(::GetFileAttributesW(note.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  const std::string note2 = AliveNote(program);
  program.Kill();
  ASSERT_TRUE(::SetFileAttributesW(note.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitUntil([&] { return Lines(Log()).size() == 5; })) << Log();
  const std::vector<std::string> lines = Lines(Log());
  EXPECT_EQ(lines[3], test::RecordLine(MomentOfNote(note2), 3));
  EXPECT_EQ(AliveNote(program), NoteOfRecord(lines[4]));
  ::PostMessageW(program.Tray(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_FALSE(std::filesystem::exists(note));
}

// The ten rows of the report window as the JSON of hakarin-report gives a page's rows.
nlohmann::json RowsOf(HWND report) {
  nlohmann::json rows = nlohmann::json::array();
  const forms::FormDescription& d = forms::ReportWindowDescription();
  for (int r = 0; r < kPageRows; ++r) {
    nlohmann::json row = nlohmann::json::array();
    for (int c = 0; c < kPageColumns; ++c)
      row.push_back(TextOf(test::ControlOf(report, d, forms::ReportWindow::CellName(r, c))));
    rows.push_back(row);
  }
  return rows;
}

TEST_F(ProgramTest, TheReportShowsTheCellsOfTheCommandLineReport) {
  // Twelve earlier periods of use this month, days 1 to 12, as the recorder writes them.
  const SYSTEMTIME now = test::Now();
  std::vector<std::string> seeded;
  for (int day = 1; day <= 12; ++day) {
    SYSTEMTIME t = now;
    t.wDay = static_cast<WORD>(day);
    for (const auto& [hour, minute, kind] :
         {std::tuple{8, day * 4, 1}, std::tuple{17, day * 3, 2}}) {
      t.wHour = static_cast<WORD>(hour);
      t.wMinute = static_cast<WORD>(minute);
      t.wSecond = 0;
      seeded.push_back(test::RecordLine(Plus(t, 0), kind));
    }
  }
  std::string log = std::to_string(seeded.size()) + "\r\n";
  for (const std::string& line : seeded)
    log += line;
  test::WriteBytes(program.dir() / ("HK" + test::MonthKeyOf(now) + ".dat"), log);
  test::WriteBytes(program.dir() / "HK.ini", "10,2,3,1\r\n");
  StartRecording();

  program.IconCallback(WM_LBUTTONDBLCLK);
  HWND report = WaitForWindow(kReportTitle);
  ASSERT_NE(report, nullptr) << "no report window";
  ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(report) != FALSE; }));
  const forms::FormDescription& d = forms::ReportWindowDescription();
  EXPECT_EQ(TextOf(test::ControlOf(report, d, "combnen")), month.substr(0, 4));
  EXPECT_EQ(TextOf(test::ControlOf(report, d, "combtuki")), month.substr(4, 2));
  // Topmost, and the focus stays where it was.
  EXPECT_NE(::GetWindowLongPtrW(report, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  const test::ProgramRun json =
      test::RunProgram(program.dir() / "hakarin-report.exe",
                       {"--dir", program.dir().string(), "--format", "json", "--all", month});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json pages = nlohmann::json::parse(json.out).at("pages");
  ASSERT_EQ(pages.size(), 2u);  // 25 records: 13 starts, ten a page
  for (std::size_t page = 0; page < pages.size(); ++page) {
    SCOPED_TRACE(page + 1);
    if (page > 0)
      test::Press(test::ControlOf(report, d, "comdnext"));
    ASSERT_TRUE(WaitUntil([&] { return RowsOf(report) == pages[page].at("rows"); }))
        << RowsOf(report).dump() << "\n"
        << pages[page].at("rows").dump();
    EXPECT_EQ(::IsWindowEnabled(test::ControlOf(report, d, "comdtop")) != FALSE,
              pages[page].at("firstPageUsable").get<bool>());
    EXPECT_EQ(::IsWindowEnabled(test::ControlOf(report, d, "comdnext")) != FALSE,
              pages[page].at("nextPageUsable").get<bool>());
    if (page == 0)
      test::Screenshot(report, "win32-report");
  }

  // A double-click while it is open: the same window.
  program.IconCallback(WM_LBUTTONDBLCLK);
  ::Sleep(500);
  EXPECT_EQ(test::WindowsTitled(kReportTitle), std::vector<HWND>{report});
  // 閉じる unloads it; the program runs on and records nothing.
  test::Press(test::ControlOf(report, d, "comdtojiru"));
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(report); }));
  EXPECT_TRUE(program.Running());
  ExpectRecorded(seeded, 0);
}

TEST_F(ProgramTest, AMonthWithoutALogAsksTheNoDataBox) {
  StartRecording();
  program.Choose(kMenuReport);
  HWND report = WaitForWindow(kReportTitle);
  ASSERT_NE(report, nullptr);
  const forms::FormDescription& d = forms::ReportWindowDescription();
  ::SendMessageW(test::ControlOf(report, d, "combnen"), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(L"1999"));
  test::Press(test::ControlOf(report, d, "comdHyoji"));
  const Box box = WaitForBox();
  ASSERT_NE(box.hwnd, nullptr) << "no box";
  EXPECT_EQ(box.prompt, forms::NoDataMessage().prompt);
  ASSERT_EQ(box.buttons.size(), 1u);
  EXPECT_EQ(box.buttons[0].first, IDOK);
  box.Answer(IDOK);
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(box.hwnd); }));
  EXPECT_EQ(TextOf(test::ControlOf(report, d, "lablsdate_0")), " ");
}

TEST_F(ProgramTest, TheOptionsDialogSavesExactlyItsFourValues) {
  StartRecording();
  program.Choose(kMenuOptions);
  HWND options = WaitForWindow(kOptionsTitle);
  ASSERT_NE(options, nullptr) << "no options dialog";
  // Opening it created the settings file with the defaults.
  EXPECT_TRUE(WaitUntil([&] { return program.SettingsBytes() == "15,1,1,1\r\n"; }))
      << program.SettingsBytes();
  const forms::FormDescription& d = forms::OptionsDialogDescription();
  const auto control = [&](const char* name) { return test::ControlOf(options, d, name); };
  EXPECT_EQ(TextOf(control("combTani")), "15");
  EXPECT_EQ(::SendMessageW(control("combTani"), CB_GETCOUNT, 0, 0), 60);
  EXPECT_EQ(::SendMessageW(control("optnStaSute"), BM_GETCHECK, 0, 0), BST_CHECKED);
  test::Screenshot(options, "win32-options");

  // A unit that is not allowed is refused and nothing is written.
  ::SendMessageW(control("combTani"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abc"));
  test::Press(control("comdok"));
  const Box refused = WaitForBox();
  ASSERT_NE(refused.hwnd, nullptr);
  EXPECT_EQ(refused.prompt, forms::UnitRefusedMessage().prompt);
  refused.Answer(IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(refused.hwnd); }));
  EXPECT_EQ(program.SettingsBytes(), "15,1,1,1\r\n");
  ASSERT_TRUE(::IsWindow(options));

  // 07 from the list, round up at the start, to the nearer at the end, first and last only.
  ::SendMessageW(control("combTani"), CB_SETCURSEL, 6, 0);
  for (const char* option : {"optnStaAge", "optnEndTikai", "optnItibu"})
    test::Press(control(option));
  ASSERT_TRUE(WaitUntil(
      [&] { return ::SendMessageW(control("optnItibu"), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  EXPECT_EQ(::SendMessageW(control("optnStaSute"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(::SendMessageW(control("optnSubete"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  test::Press(control("comdok"));
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(options); })) << "OK did not close it";
  EXPECT_EQ(program.SettingsBytes(), "7,2,3,2\r\n");

  // Opened again, it shows what was saved.
  program.Choose(kMenuOptions);
  options = WaitForWindow(kOptionsTitle);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(TextOf(control("combTani")), "7");
  for (const char* option : {"optnStaAge", "optnEndTikai", "optnItibu"})
    EXPECT_EQ(::SendMessageW(control(option), BM_GETCHECK, 0, 0), BST_CHECKED) << option;
  test::Press(control("comdcancel"));
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(options); }));
  EXPECT_EQ(program.SettingsBytes(), "7,2,3,2\r\n");
  ExpectRecorded({}, 0);
}

TEST_F(ProgramTest, TheOptionsDialogSetsTheProgramsOwnSettings) {
  StartRecording();
  program.Choose(kMenuOptions);
  HWND options = WaitForWindow(kOptionsTitle);
  ASSERT_NE(options, nullptr) << "no options dialog";
  const forms::FormDescription& d = forms::OptionsDialogDescription();
  const auto control = [&](const char* name) { return test::ControlOf(options, d, name); };
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindowEnabled(control("combAway")); }));
  EXPECT_EQ(::SendMessageW(control("chekSleep"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageW(control("chekAway"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(TextOf(control("combAway")), "30");
  EXPECT_FALSE(::IsWindowEnabled(control("combIdle")));
  EXPECT_EQ(TextOf(control("combIdle")), "10");

  // Checked, the minutes box is enabled and its text checked at OK.
  test::Press(control("chekAway"));
  ASSERT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(control("combAway")) != FALSE; }));
  EXPECT_EQ(::SendMessageW(control("chekAway"), BM_GETCHECK, 0, 0), BST_CHECKED);
  ::SendMessageW(control("combAway"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"1441"));
  test::Press(control("comdok"));
  const Box refused = WaitForBox();
  ASSERT_NE(refused.hwnd, nullptr);
  EXPECT_EQ(refused.prompt, forms::AwayRefusedMessage().prompt);
  refused.Answer(IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(refused.hwnd); }));
  EXPECT_FALSE(std::filesystem::exists(program.dir() / "hakarin.ini"));

  ::SendMessageW(control("combAway"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"45"));
  test::Press(control("chekSleep"));
  // The minutes without input likewise.
  test::Press(control("chekIdle"));
  ASSERT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(control("combIdle")) != FALSE; }));
  ::SendMessageW(control("combIdle"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0"));
  test::Press(control("comdok"));
  const Box idleRefused = WaitForBox();
  ASSERT_NE(idleRefused.hwnd, nullptr);
  EXPECT_EQ(idleRefused.prompt, forms::IdleRefusedMessage().prompt);
  idleRefused.Answer(IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(idleRefused.hwnd); }));
  EXPECT_FALSE(std::filesystem::exists(program.dir() / "hakarin.ini"));
  ::SendMessageW(control("combIdle"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"20"));

  // The daily target: enabled by its check box, its text checked at OK as well.
  EXPECT_FALSE(::IsWindowEnabled(control("combTarget")));
  EXPECT_FALSE(::IsWindowEnabled(control("chekKinmu5")));
  test::Press(control("chekTarget"));
  ASSERT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(control("combTarget")) != FALSE; }));
  EXPECT_EQ(TextOf(control("combTarget")), "8:00");
  ::SendMessageW(control("combTarget"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"8:5"));
  test::Press(control("comdok"));
  const Box targetRefused = WaitForBox();
  ASSERT_NE(targetRefused.hwnd, nullptr);
  EXPECT_EQ(targetRefused.prompt, forms::TargetRefusedMessage().prompt);
  targetRefused.Answer(IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(targetRefused.hwnd); }));
  EXPECT_FALSE(std::filesystem::exists(program.dir() / "hakarin.ini"));
  ::SendMessageW(control("combTarget"), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(L"\uFF17\uFF1A\uFF13\uFF10"));  // ７：３０
  EXPECT_EQ(::SendMessageW(control("chekKinmu5"), BM_GETCHECK, 0, 0), BST_CHECKED);
  test::Press(control("chekKinmu5"));  // Friday off
  test::Press(control("comdok"));
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(options); })) << "OK did not close it";
  EXPECT_EQ(test::ReadBytes(program.dir() / "hakarin.ini"),
            "away_after_minutes=45\r\nsleep_records=0\r\ntarget_minutes=450\r\nwork_days=1234\r\n"
            "idle_after_minutes=20\r\n");
  ExpectRecorded({}, 0);
}

TEST_F(ProgramTest, TheAboutWindowShowsTheVersionTextAndOkClosesIt) {
  StartRecording();
  program.Choose(kMenuAbout);
  HWND about = WaitForWindow(kAboutTitle);
  ASSERT_NE(about, nullptr) << "no about window";
  const forms::FormDescription& d = forms::AboutWindowDescription();
  EXPECT_EQ(TextOf(test::ControlOf(about, d, "lablversion")),
            forms::WithLineBreaks(forms::VersionText(forms::BuildAuthorInfo()), "\r\n"));
  // The version the file's properties show, its first two numbers (the project's).
  const auto version = test::ReadFileVersion(program.exe());
  ASSERT_TRUE(version.has_value());
  const std::string& numbers = version->numbers;
  const std::string shown = numbers.substr(0, numbers.find('.', numbers.find('.') + 1));
  EXPECT_EQ(TextOf(test::ControlOf(about, d, "lablTytle2")), "Ver" + shown) << numbers;
  EXPECT_EQ(shown, HAKARIN_VERSION);
  // A title bar alone: no close box.
  EXPECT_EQ(::GetWindowLongPtrW(about, GWL_STYLE) & WS_SYSMENU, 0);
  test::Screenshot(about, "win32-about");
  test::Press(test::ControlOf(about, d, "cmndOk"));
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(about); }));
  EXPECT_TRUE(program.Running());
}

TEST_F(ProgramTest, AWindowOpenedFromTheTrayTakesTheKeyboardFocusButTheReport) {
  StartRecording();
  struct Opened {
    int item;
    const std::wstring* title;
  };
  for (const Opened o : {Opened{kMenuOptions, &kOptionsTitle}, Opened{kMenuDays, &kDaysTitle},
                         Opened{kMenuAbout, &kAboutTitle}}) {
    SCOPED_TRACE(win32::Utf8(*o.title));
    program.Choose(o.item);
    HWND w = WaitForWindow(*o.title);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(WaitUntil([w] { return ::GetForegroundWindow() == w; }));
    // The keyboard's focus on one of its controls: what is typed goes there.
    const auto focused = [w] {
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      return ::GetGUIThreadInfo(::GetWindowThreadProcessId(w, nullptr), &info) &&
             info.hwndFocus != nullptr && ::IsChild(w, info.hwndFocus);
    };
    EXPECT_TRUE(WaitUntil(focused));
    ::PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([w] { return !::IsWindow(w); }));
  }
  // The report opens topmost without taking the focus from where it is.
  program.IconCallback(WM_LBUTTONDBLCLK);
  HWND report = WaitForWindow(kReportTitle);
  ASSERT_NE(report, nullptr);
  ::Sleep(500);
  EXPECT_NE(::GetForegroundWindow(), report);
}

TEST_F(ProgramTest, TheShutDownQuestionsNoAndCancelDoNothing) {
  StartRecording();
  for (const int answer : {IDNO, IDCANCEL}) {
    SCOPED_TRACE(answer);
    program.Choose(kMenuShutDown);
    const Box box = WaitForBox();
    ASSERT_NE(box.hwnd, nullptr) << "no question";
    EXPECT_EQ(box.prompt, "Ｗｉｎｄｏｗｓを終了してよろしいですか？");
    // The system's own Japanese buttons; the third, Cancel, is the default.
    EXPECT_EQ(box.buttons,
              (std::vector<std::pair<int, std::string>>{
                  {IDYES, "はい(&Y)"}, {IDNO, "いいえ(&N)"}, {IDCANCEL, "キャンセル"}}));
    for (const auto& [id, text] : box.buttons) {
      const LONG_PTR style = ::GetWindowLongPtrW(::GetDlgItem(box.hwnd, id), GWL_STYLE);
      EXPECT_EQ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON, id == IDCANCEL) << text;
    }
    if (answer == IDNO)
      test::Screenshot(box.hwnd, "win32-shutdown-question");
    box.Answer(answer);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(box.hwnd); }));
    ::Sleep(300);
    EXPECT_TRUE(program.Running());
    ExpectRecorded({}, 0);
  }
}

// Twelve periods of use this month, days 1 to 12, as the recorder writes them, and their
// lines.
std::vector<std::string> SeedTwelveDays(const Program& program) {
  const SYSTEMTIME now = test::Now();
  std::vector<std::string> seeded;
  for (int day = 1; day <= 12; ++day) {
    SYSTEMTIME t = now;
    t.wDay = static_cast<WORD>(day);
    for (const auto& [hour, minute, kind] :
         {std::tuple{8, day * 4, 1}, std::tuple{17, day * 3, 2}}) {
      t.wHour = static_cast<WORD>(hour);
      t.wMinute = static_cast<WORD>(minute);
      t.wSecond = 0;
      seeded.push_back(test::RecordLine(Plus(t, 0), kind));
    }
  }
  std::string log = std::to_string(seeded.size()) + "\r\n";
  for (const std::string& line : seeded)
    log += line;
  test::WriteBytes(program.dir() / ("HK" + test::MonthKeyOf(now) + ".dat"), log);
  return seeded;
}

TEST_F(ProgramTest, TheDaysWindowShowsTheTotalsOfTheCommandLineReportAndSavesItsCsv) {
  const std::vector<std::string> seeded = SeedTwelveDays(program);
  test::WriteBytes(program.dir() / "HK.ini", "10,2,3,1\r\n");
  // The save dialog answered by the program's test hook.
  const std::filesystem::path saved = program.dir() / "saved.csv";
  ::SetEnvironmentVariableW(L"HAKARIN_TEST_SAVE_AS", saved.wstring().c_str());
  StartRecording();
  ::SetEnvironmentVariableW(L"HAKARIN_TEST_SAVE_AS", nullptr);

  program.Choose(kMenuDays);
  HWND days = WaitForWindow(kDaysTitle);
  ASSERT_NE(days, nullptr) << "no window " << win32::Utf8(kDaysTitle);
  ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(days) != FALSE; }));
  // An ordinary window with its own task-bar button.
  EXPECT_EQ(::GetWindowLongPtrW(days, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_NE(::GetWindowLongPtrW(days, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  const forms::FormDescription& d = forms::DaysWindowDescription();
  const auto text = [&](const std::string& name) { return TextOf(test::ControlOf(days, d, name)); };
  EXPECT_EQ(text("combnen"), month.substr(0, 4));
  EXPECT_EQ(text("combtuki"), month.substr(4, 2));

  const auto report = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", program.dir().string()});
    args.push_back(month);
    const test::ProgramRun run = test::RunProgram(program.dir() / "hakarin-report.exe", args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
  };
  // This run's START is in the log as well: the rows are read once the window shows it.
  const nlohmann::json expected = nlohmann::json::parse(report({"--days", "--format", "json"}));
  const nlohmann::json& dates = expected.at("days");
  for (std::size_t r = 0; r < dates.size(); ++r) {
    SCOPED_TRACE(r);
    const int row = static_cast<int>(r);
    EXPECT_EQ(text(forms::DaysWindow::CellName(forms::DaysWindow::kDateColumn, row)),
              dates[r].at("date").get<std::string>());
    EXPECT_EQ(text(forms::DaysWindow::CellName(forms::DaysWindow::kWeekdayColumn, row)),
              dates[r].at("weekday").get<std::string>());
    EXPECT_EQ(text(forms::DaysWindow::CellName(forms::DaysWindow::kTotalColumn, row)),
              TotalText(dates[r].at("minutes").get<std::int64_t>()));
  }
  EXPECT_EQ(text(forms::DaysWindow::kMonthTotal),
            TotalText(expected.at("totalMinutes").get<std::int64_t>()));
  test::Screenshot(days, "win32-days");

  test::Press(test::ControlOf(days, d, forms::DaysWindow::kSaveButton));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(saved); })) << "nothing saved";
  const std::string rows = report({"--all", "--format", "csv", "--bom"});
  const std::string totals = report({"--days", "--format", "csv"});
  EXPECT_EQ(test::ReadBytes(saved), rows + "\r\n" + totals);

  // Over a read-only file (the dialog refuses one, but the file may have become read-only
  // since): refused with a box, and the file stays as it was.
  ASSERT_TRUE(::SetFileAttributesW(saved.c_str(), FILE_ATTRIBUTE_READONLY));
  test::Press(test::ControlOf(days, d, forms::DaysWindow::kSaveButton));
  const Box refused = WaitForBox();
  ASSERT_NE(refused.hwnd, nullptr) << "no box";
  EXPECT_EQ(refused.prompt.rfind("CSVファイルを保存できませんでした。", 0), 0u) << refused.prompt;
  EXPECT_NE(refused.prompt.find("読み取り専用のファイルです"), std::string::npos) << refused.prompt;
  refused.Answer(IDOK);
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(refused.hwnd); }));
  EXPECT_EQ(test::ReadBytes(saved), rows + "\r\n" + totals);
  EXPECT_NE(::GetFileAttributesW(saved.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  ::SetFileAttributesW(saved.c_str(), FILE_ATTRIBUTE_NORMAL);

  // Opened again while the report stays on top, it comes above the report, and gives that
  // up when the report closes.
  test::Press(test::ControlOf(days, d, "comdtojiru"));
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(days); }));
  program.IconCallback(WM_LBUTTONDBLCLK);
  HWND joho = WaitForWindow(kReportTitle);
  ASSERT_NE(joho, nullptr);
  EXPECT_EQ(program.RunAgain({L"--show", L"days"}), 0);
  days = WaitForWindow(kDaysTitle);
  ASSERT_NE(days, nullptr);
  EXPECT_TRUE(
      WaitUntil([&] { return (::GetWindowLongPtrW(days, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }));
  test::Press(test::ControlOf(joho, forms::ReportWindowDescription(), "comdtojiru"));
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(joho); }));
  EXPECT_TRUE(
      WaitUntil([&] { return (::GetWindowLongPtrW(days, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0; }));
  EXPECT_TRUE(program.Running());
  ExpectRecorded(seeded, 0);
}

// With a target and the Cabinet Office's holiday file (code page 932) beside the logs, the
// window is made with a column of each date's difference and the month's line, as
// hakarin-report --days --format json gives them.
TEST_F(ProgramTest, TheDaysWindowWithATargetShowsTheDifferencesOfTheCommandLineReport) {
  const std::vector<std::string> seeded = SeedTwelveDays(program);
  const std::string key = test::MonthKeyOf(test::Now());
  test::WriteBytes(program.dir() / "hakarin.ini", "target_minutes=480\r\n");
  const std::optional<std::string> holidays =
      platform::Utf8ToShiftJis("国民の祝日・休日月日,国民の祝日・休日名称\r\n" + key.substr(0, 4) +
                               "/" + std::to_string(std::stoi(key.substr(4, 2))) + "/3,休み\r\n");
  ASSERT_TRUE(holidays);
  test::WriteBytes(program.dir() / "holidays.csv", *holidays);
  StartRecording();
  program.Choose(kMenuDays);
  HWND days = WaitForWindow(kDaysTitle);
  ASSERT_NE(days, nullptr) << "no window " << win32::Utf8(kDaysTitle);
  ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(days) != FALSE; }));
  // Made with the column of the differences.
  const forms::FormDescription& d = forms::DaysWindowTargetDescription();
  const auto text = [&](const std::string& name) { return TextOf(test::ControlOf(days, d, name)); };

  test::ProgramRun run =
      test::RunProgram(program.dir() / "hakarin-report.exe",
                       {"--dir", program.dir().string(), "--days", "--format", "json", key});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json expected = nlohmann::json::parse(run.out);
  for (int r = 0; r < forms::DaysWindow::kRows; ++r) {
    SCOPED_TRACE(r);
    const nlohmann::json& day = expected.at("days").at(static_cast<std::size_t>(r));
    const nlohmann::json& difference = day.at("differenceMinutes");
    const std::string mark = day.at("soFar") == true ? " 途中" : "";  // today's
    EXPECT_EQ(text(forms::DaysWindow::CellName(forms::DaysWindow::kDifferenceColumn, r)),
              difference.is_null() ? " " : DifferenceText(difference.get<std::int64_t>()) + mark);
  }
  MonthTargets targets;
  targets.targetMinutes = expected.at("targetMinutes");
  targets.overMinutes = expected.at("overMinutes");
  targets.underMinutes = expected.at("underMinutes");
  targets.soFar = true;
  EXPECT_EQ(text(forms::DaysWindow::kTargetLine), forms::TargetLineText(targets));
  ExpectRecorded(seeded, 0);
}

TEST_F(ProgramTest, LaterStartsHandTheirCommandsToTheRunningInstance) {
  StartRecording();
  const std::pair<const wchar_t*, const std::wstring*> shows[] = {{L"report", &kReportTitle},
                                                                  {L"days", &kDaysTitle},
                                                                  {L"options", &kOptionsTitle},
                                                                  {L"about", &kAboutTitle}};
  for (const auto& [word, title] : shows) {
    SCOPED_TRACE(win32::Utf8(word));
    EXPECT_EQ(program.RunAgain({L"--show", word}), 0);
    EXPECT_NE(WaitForWindow(*title), nullptr);
    EXPECT_EQ(test::WindowsTitled(*title).size(), 1u);
  }
  // A word that names no command is refused before anything is handed over.
  EXPECT_EQ(program.RunAgain({L"--show", L"nothing"}), 2);
  // Quit returns once the instance has ended (an installer counts on that).
  EXPECT_EQ(program.RunAgain({L"--show", L"quit"}), 0);
  EXPECT_FALSE(program.Running());
  EXPECT_EQ(program.WaitForExit(), 0);
  ExpectRecorded({}, 1);
  for (const auto& [word, title] : shows)
    EXPECT_TRUE(test::WindowsTitled(*title).empty());
}

TEST_F(ProgramTest, ShowWithoutARunningInstanceStartsItOrForQuitDoesNothing) {
  EXPECT_EQ(program.RunAgain({L"--show", L"quit"}), 0);
  EXPECT_EQ(test::ListDir(program.dir()), "hakarin-report.exe\nhakarin.exe\n");
  StartRecording({L"--show", L"about"});
  EXPECT_NE(WaitForWindow(kAboutTitle), nullptr);
  ExpectRecorded({}, 0);
}

// Whether the shell holds the icon of `tray`: changing an icon it does not hold fails.
bool IconShown(HWND tray) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = NOTIFYICONDATAW_V1_SIZE;
  nid.hWnd = tray;
  nid.uID = 1;
  return ::Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

TEST_F(ProgramTest, ARestartedShellGetsTheIconBack) {
  StartRecording();
  HWND tray = program.Tray();
  ASSERT_TRUE(WaitUntil([&] { return IconShown(tray); })) << "no icon";
  // The shell forgets it, as a restarted Explorer has, and tells the programs so.
  NOTIFYICONDATAW nid{};
  nid.cbSize = NOTIFYICONDATAW_V1_SIZE;
  nid.hWnd = tray;
  nid.uID = 1;
  ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &nid));
  ASSERT_FALSE(IconShown(tray));
  ::SendMessageW(tray, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return IconShown(tray); }));
}

TEST_F(ProgramTest, TheMenuClosesOnAClickElsewhereAndRunsNothing) {
  StartRecording();
  // The pointer on the icon, where a user's right click would be (Wine without a
  // notification area of the desktop shows the icons in a window of its own).
  RECT area{};
  HWND icons = ::FindWindowW(L"__winex11_standalone_tray", nullptr);
  if (icons != nullptr && WaitUntil([&] { return IconShown(program.Tray()); })) {
    ::GetWindowRect(icons, &area);
    ::SetCursorPos(area.left + 12, area.bottom - 12);
  }
  program.IconCallback(WM_RBUTTONDOWN);
  HWND menu = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    menu = ::FindWindowW(L"#32768", nullptr);
    return menu != nullptr && ::IsWindowVisible(menu);
  }));
  RECT r{};
  ::GetWindowRect(menu, &r);
  ::Sleep(300);  // painted
  ::UnionRect(&area, &area, &r);
  test::ScreenshotOf(area, "win32-menu");
  // A click of the left button well away from the menu.
  INPUT click[3] = {};
  click[0].type = INPUT_MOUSE;
  click[0].mi.dx = 10 * 65535 / ::GetSystemMetrics(SM_CXSCREEN);
  click[0].mi.dy = (::GetSystemMetrics(SM_CYSCREEN) - 10) * 65535 / ::GetSystemMetrics(SM_CYSCREEN);
  click[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  click[1].type = INPUT_MOUSE;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[2].type = INPUT_MOUSE;
  click[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ::SendInput(3, click, sizeof(INPUT));
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(menu) || !::IsWindowVisible(menu); }))
      << "the menu stayed up";
  ::Sleep(300);
  for (const std::wstring* title : {&kReportTitle, &kOptionsTitle, &kAboutTitle})
    EXPECT_TRUE(test::WindowsTitled(*title).empty());
  EXPECT_TRUE(program.Running());
  // And the next right click brings it up again.
  program.Choose(kMenuAbout);
  EXPECT_NE(WaitForWindow(kAboutTitle), nullptr);
}

}  // namespace
}  // namespace hakarin
