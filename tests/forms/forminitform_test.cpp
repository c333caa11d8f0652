// The tray window's handlers: the icon and its tip, the menu tree, what the icon's
// double-click and menu request do, the commands and the later starts' commands, the shut-down
// question and its answers, and the failure to save a record, on a shell that records
// what they ask of it.
#include "forms/forminitform.h"

#include <gtest/gtest.h>

#include "forms/formjoho.h"
#include "forms/formoption.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace hakarin {
namespace {

using forms::BoxAnswer;
using forms::TrayIconEvent;
using test::FakeShell;

template <typename Files = platform::OsFileSystem>
class TrayTestOn : public ::testing::Test {
 protected:
  TrayTestOn() : shell(module, boxes), form(module, shell) {}
  std::filesystem::path Log() const { return dir / "HK199802.dat"; }
  std::vector<int> Kinds() const { return test::RecordedKinds(Log()); }

  test::TempDir dir;
  FixedClock clock{{1998, 2, 3, 18, 3, 40}};
  Files fs;
  MainModule module{dir.path(), clock, fs};
  test::ScriptedBoxes boxes;
  FakeShell shell;
  forms::FormInitForm form;
};
using TrayTest = TrayTestOn<>;

TEST_F(TrayTest, LoadAddsTheIconWithItsTipAndKeepsTheWindowHidden) {
  form.FormLoad();
  EXPECT_EQ(shell.icon, std::vector<std::string>{"show Hakarin"});
  EXPECT_TRUE(shell.iconShown);
  EXPECT_TRUE(shell.hidden);
  EXPECT_TRUE(Kinds().empty());  // loading records nothing
}

TEST(TrayMenu, TenItemsInOrderUnderTheTopLevelItem) {
  struct Item {
    const char* name;
    const char* caption;  // nullptr: a separator
  };
  const Item expected[] = {
      {"menujoho", "情報表示"}, {"menudays", "日ごとの使用時間"},
      {"menuline1", nullptr},   {"menuoption", "オプション"},
      {"menuline2", nullptr},   {"menuend", "ＨＫＲの終了"},
      {"menuline3", nullptr},   {"menuWinend", "Windowsの終了"},
      {"menuline4", nullptr},   {"menuversion", "ＨＫＲについて"},
  };
  const forms::MenuDescription& menu = forms::TrayMenu();
  EXPECT_EQ(menu.name, "menu");
  EXPECT_EQ(menu.caption, "メニュー");
  ASSERT_EQ(menu.items.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(menu.items[i].name, expected[i].name);
    EXPECT_EQ(menu.items[i].separator(), expected[i].caption == nullptr);
    if (expected[i].caption != nullptr) {
      EXPECT_EQ(menu.items[i].caption, expected[i].caption);
    }
  }
}

enum class Outcome { kReport, kPopUp };

struct IconCase {
  const char* name;
  TrayIconEvent event;
  Outcome outcome;
};

class IconEvents : public TrayTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IconEvents, DecideTheAction) {
  const IconCase& c = GetParam();
  form.FormLoad();
  form.IconEvent(c.event);
  EXPECT_EQ(shell.Window("formjoho") != nullptr, c.outcome == Outcome::kReport);
  EXPECT_EQ(shell.popUps, c.outcome == Outcome::kPopUp ? 1 : 0);
  EXPECT_EQ(shell.poppedUp, c.outcome == Outcome::kPopUp ? &forms::TrayMenu() : nullptr);
  EXPECT_TRUE(Kinds().empty());
  EXPECT_EQ(shell.ended, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Events, IconEvents,
    ::testing::Values(IconCase{"double_click", TrayIconEvent::kDoubleClicked, Outcome::kReport},
                      IconCase{"menu_asked", TrayIconEvent::kMenuAsked, Outcome::kPopUp}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrayTest, PopUpHandlesPendingEventsFirstAndItsChosenCommandRunsInside) {
  form.FormLoad();
  shell.onPopUp = [this] {
    EXPECT_EQ(shell.eventsProcessed, 1);  // before the menu comes up
    form.MenuClick("menuversion");
  };
  form.IconEvent(TrayIconEvent::kMenuAsked);
  EXPECT_EQ(shell.popUps, 1);
  EXPECT_NE(shell.Window("formversion"), nullptr);
}

TEST_F(TrayTest, MenuItemsRunTheirCommands) {
  struct Case {
    const char* item;
    const char* window;
  };
  form.FormLoad();
  for (const Case c : {Case{"menujoho", "formjoho"}, Case{"menuoption", "formoption"},
                       Case{"menuversion", "formversion"}}) {
    SCOPED_TRACE(c.item);
    form.MenuClick(c.item);
    EXPECT_EQ(shell.shown[c.window], 1);
    EXPECT_NE(shell.Window(c.window), nullptr);
  }
  // A separator, or a name of no item, runs nothing.
  form.MenuClick("menuline1");
  form.MenuClick("menu");
  EXPECT_EQ(shell.shown.size(), 3u);
  EXPECT_EQ(shell.ended, 0);
  EXPECT_TRUE(Kinds().empty());
}

TEST_F(TrayTest, LaterStartsCommandsRunTheMenusCommands) {
  form.FormLoad();
  const std::pair<forms::InstanceCommand, const char*> shows[] = {
      {forms::InstanceCommand::kReport, "formjoho"},
      {forms::InstanceCommand::kOptions, "formoption"},
      {forms::InstanceCommand::kAbout, "formversion"},
  };
  for (const auto& [command, window] : shows) {
    SCOPED_TRACE(window);
    form.RunCommand(command);
    EXPECT_NE(shell.Window(window), nullptr);
  }
  EXPECT_EQ(shell.ended, 0);
  form.RunCommand(forms::InstanceCommand::kQuit);
  EXPECT_EQ(shell.ended, 1);
  EXPECT_EQ(Kinds(), std::vector<int>{2});
}

TEST_F(TrayTest, EndRemovesTheIconRecordsEndOnceAndTakesTheWindowsAlong) {
  form.FormLoad();
  form.MenujohoClick();
  form.MenuversionClick();
  ASSERT_NE(shell.Window("formjoho"), nullptr);
  ASSERT_NE(shell.Window("formversion"), nullptr);

  form.MenuendClick();
  EXPECT_EQ(shell.icon, (std::vector<std::string>{"show Hakarin", "remove"}));
  EXPECT_FALSE(shell.iconShown);
  EXPECT_EQ(Kinds(), std::vector<int>{2});
  EXPECT_EQ(shell.ended, 1);
  EXPECT_EQ(shell.Window("formjoho"), nullptr);
  EXPECT_EQ(shell.Window("formversion"), nullptr);
  // The program's own end (the event loop returning) unloads again: nothing more is written.
  form.FormUnload();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
}

TEST_F(TrayTest, ClosedFromOutsideUnloadsAndEndsLikeTheEndCommand) {
  form.FormLoad();
  form.MenuversionClick();
  form.ClosedFromOutside();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
  EXPECT_EQ(shell.ended, 1);
  EXPECT_FALSE(shell.iconShown);
  EXPECT_EQ(shell.Window("formversion"), nullptr);
  EXPECT_TRUE(boxes.asked.empty());
  // Closed again (the application quitting closes every window): nothing more.
  form.ClosedFromOutside();
  form.FormUnload();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
  EXPECT_EQ(shell.ended, 1);
}

TEST_F(TrayTest, TheSessionsEndRecordsEndOnceAndEndsTheProgramLeavingTheIconToTheShell) {
  form.FormLoad();
  form.MenujohoClick();
  form.SessionEnded();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
  EXPECT_EQ(shell.ended, 1);
  EXPECT_EQ(shell.Window("formjoho"), nullptr);
  EXPECT_EQ(shell.icon.size(), 1u);  // added, never deleted
  form.FormUnload();
  form.ClosedFromOutside();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
}

struct ShutDownCase {
  const char* name;
  BoxAnswer answer;
  bool accepted;  // what the system says to the power-off request
  bool asksPowerOff;
  bool ends;
  std::vector<int> afterLaterUnload;  // the log once the window is unloaded afterwards
};

class ShutDown : public TrayTest, public ::testing::WithParamInterface<ShutDownCase> {};

TEST_P(ShutDown, AnswerDecides) {
  const ShutDownCase& c = GetParam();
  form.FormLoad();
  boxes.next = {c.answer};
  shell.powerOff = [&c] {
    return c.accepted ? Status::Ok() : Status::Error("refused by the test");
  };
  std::vector<int> atRequest;
  shell.onPowerOff = [&] { atRequest = Kinds(); };

  form.MenuWinendClick();

  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].prompt, "Ｗｉｎｄｏｗｓを終了してよろしいですか？");
  // Yes, No and Cancel, the question icon, the third button (Cancel) the default.
  EXPECT_EQ(test::KindOf(boxes.asked[0]),
            (test::BoxKind{forms::BoxButtons::kYesNoCancel, forms::BoxIcon::kQuestion,
                           forms::DefaultButton::kThird}));

  EXPECT_EQ(shell.powerOffCalls, c.asksPowerOff ? 1 : 0);
  if (c.asksPowerOff) {
    EXPECT_EQ(atRequest, std::vector<int>{2});  // END is on disk first
  }
  EXPECT_EQ(Kinds(), c.asksPowerOff ? std::vector<int>{2} : std::vector<int>{});
  EXPECT_EQ(shell.ended, c.ends ? 1 : 0);
  EXPECT_EQ(shell.iconShown, !c.ends);
  form.FormUnload();
  EXPECT_EQ(Kinds(), c.afterLaterUnload);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ShutDown,
    ::testing::Values(ShutDownCase{"cancel", BoxAnswer::kCancel, true, false, false, {2}},
                      ShutDownCase{"no", BoxAnswer::kNo, true, false, false, {2}},
                      // Accepted: the program ends at once and writes no second END.
                      ShutDownCase{"yes_accepted", BoxAnswer::kYes, true, true, true, {2}},
                      // Refused: it runs on with END recorded; its later unload records END again.
                      ShutDownCase{"yes_refused", BoxAnswer::kYes, false, true, false, {2, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// A box whose window goes before it is answered (the program ending) answers what changes
// nothing.
TEST(UnansweredBox, AnswersWhatChangesNothing) {
  const struct {
    forms::BoxRequest request;
    BoxAnswer answer;
  } cases[] = {
      // Yes/No: No, never Yes (which would replace the unreadable settings).
      {forms::ReplaceUnreadableQuestion(), BoxAnswer::kNo},
      {{"x", forms::BoxButtons::kYesNo}, BoxAnswer::kNo},
      {forms::ShutDownQuestion(), BoxAnswer::kCancel},
      {forms::NoDataMessage(), BoxAnswer::kOk},
      {forms::TellingBox("x", forms::BoxIcon::kError), BoxAnswer::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.prompt);
    EXPECT_EQ(forms::UnansweredBoxAnswer(c.request.buttons), c.answer);
  }
}

TEST_F(TrayTest, TheSessionEndingWhileTheShutDownIsRequestedRecordsNoSecondEnd) {
  form.FormLoad();
  boxes.next = {BoxAnswer::kYes};
  // The system tells the program of the session's end before the request returns.
  shell.onPowerOff = [this] { form.SessionEnded(); };
  form.MenuWinendClick();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
  form.FormUnload();
  form.ClosedFromOutside();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
}

// The computer sleeps and wakes twice over (Windows may tell of one wake twice): with sleep
// records each sleep ends the period and each wake begins one, a second wake doing nothing.
class SleepTrayTest : public TrayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SleepTrayTest, SuspendingEndsThePeriodAndTheWakeBeginsANewOne) {
  const bool on = GetParam();
  module.setSleepRecords(on);
  const MainModule::RunStart run = module.BeginRun();
  ASSERT_TRUE(run.recovered && run.started);
  for (int night = 0; night < 2; ++night) {
    form.ComputerSuspending();
    form.ComputerResumed();
    form.ComputerResumed();
  }
  EXPECT_EQ(Kinds(), (on ? std::vector<int>{1, 2, 1, 2, 1} : std::vector<int>{1}));
  form.FormUnload();
  EXPECT_EQ(Kinds(), (on ? std::vector<int>{1, 2, 1, 2, 1, 2} : std::vector<int>{1, 2}));
  EXPECT_TRUE(boxes.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(SleepRecords, SleepTrayTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "on" : "off"; });

using FaultyTrayTest = TrayTestOn<test::FaultyFileSystem>;

TEST_F(FaultyTrayTest, RecordFailureIsShownInABoxThatSaysWhy) {
  fs.failRename = true;
  form.FormUnload();
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(test::KindOf(boxes.asked[0]), test::kWarningBox);
  EXPECT_NE(boxes.asked[0].prompt.find("使用記録を保存できませんでした"), std::string::npos);
  EXPECT_NE(boxes.asked[0].prompt.find("injected: rename"), std::string::npos);

  // Stopped from outside, nobody answers a box: the failure goes only to stderr.
  FakeShell otherShell(module, boxes);
  forms::FormInitForm unattended(module, otherShell);
  unattended.SetInteractive(false);
  unattended.FormUnload();
  EXPECT_EQ(boxes.asked.size(), 1u);
}

TEST_F(FaultyTrayTest, AnAwayLockThatCannotBeRecordedIsToldFromTheLoopAndThePeriodGoesOn) {
  module.UseProgramSettings({.awayAfterMinutes = 1, .sleepRecords = true});
  ASSERT_TRUE(module.BeginRun().started);
  form.ScreenLocked();
  clock.Set({1998, 2, 3, 18, 30, 0});
  fs.failRename = true;
  form.ScreenUnlocked();
  EXPECT_TRUE(boxes.asked.empty());  // not while the unlock is being told
  shell.RunPending();
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_NE(boxes.asked[0].prompt.find("injected: rename"), std::string::npos);
  fs.failRename = false;
  EXPECT_EQ(Kinds(), std::vector<int>{1});
  form.FormUnload();
  EXPECT_EQ(Kinds(), (std::vector<int>{1, 2}));
}

TEST_F(FaultyTrayTest, AFailureBeforeTheEventLoopIsShownFromTheLoopWhileStillInteractive) {
  fs.failRename = true;
  const Status st = module.RecordUsageEvent(kStart);
  ASSERT_FALSE(st);
  form.ReportRecordFailureLater(st);
  EXPECT_TRUE(boxes.asked.empty());  // not yet
  shell.RunPending();
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_NE(boxes.asked[0].prompt.find("injected: rename"), std::string::npos);

  // Stopped before the loop ran the box: it is not shown.
  form.ReportRecordFailureLater(st);
  form.SetInteractive(false);
  shell.RunPending();
  EXPECT_EQ(boxes.asked.size(), 1u);
}

TEST_F(FaultyTrayTest, AnEndAtSleepOrAStartThatCannotBeSavedIsToldFromTheLoop) {
  const MainModule::RunStart run = module.BeginRun();
  form.ReportRunStartLater(run);
  shell.RunPending();
  EXPECT_TRUE(boxes.asked.empty()) << "the run began without fault";

  fs.failRename = true;
  // The system waits for the suspend handler: no box while it runs.
  form.ComputerSuspending();
  EXPECT_TRUE(boxes.asked.empty());
  shell.RunPending();
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_NE(boxes.asked[0].prompt.find("injected: rename"), std::string::npos);

  // The period was not ended: the wake records nothing and tells nothing.
  form.ComputerResumed();
  shell.RunPending();
  EXPECT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(Kinds(), std::vector<int>{1});

  // The next run, while nothing can be saved: the END of this run, which its note still
  // asks for, and its own START; each is told.
  FakeShell otherShell(module, boxes);
  forms::FormInitForm other(module, otherShell);
  const MainModule::RunStart failed = module.BeginRun();
  ASSERT_FALSE(failed.recovered);
  ASSERT_FALSE(failed.started);
  other.ReportRunStartLater(failed);
  EXPECT_EQ(boxes.asked.size(), 1u);
  otherShell.RunPending();
  ASSERT_EQ(boxes.asked.size(), 3u);
  EXPECT_NE(boxes.asked[1].prompt.find("前回の終了"), std::string::npos) << boxes.asked[1].prompt;
  EXPECT_EQ(boxes.asked[2].prompt, forms::RecordFailureMessage(failed.started));
}

}  // namespace
}  // namespace hakarin
