// The options dialog: its frame, controls, frames, fonts and tab order in twips; the load,
// which creates the settings file when it is missing; OK, Cancel and Close round trips;
// unit texts refused before the file is touched; a settings file that cannot be written.
#include "windows/formoption.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <functional>
#include <map>

#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/tray_fixture.h"

namespace hakarin {
namespace {

using test::ReadBytes;
using test::Settle;
using test::WriteBytes;

// Converts twips to pixels at 15 twips per pixel, so Px(1080, 120, 735, 300) is QRect(72, 8, 49,
// 20).
QRect Px(int left, int top, int width, int height) {
  // Integer division would drop a remainder silently and let a mistyped twip value pass as a
  // nearby pixel, so each of the four values must be a multiple of 15.
  for (const int v : {left, top, width, height})
    EXPECT_EQ(v % 15, 0) << v;
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

// Selected() walks this array, so its order (start rounding, end rounding, display) is also the
// order in which expected strings must list the names.
const char* const kOptions[] = {"optnStaSute", "optnStaAge",   "optnStaTikai", "optnEndSute",
                                "optnEndAge",  "optnEndTikai", "optnSubete",   "optnItibu"};

// Owns everything a dialog needs and opens it on a temporary directory. The members are public
// because the lambdas in the OkCase table work on the fixture through a reference.
class OptionFixture : public ::testing::Test, protected test::WithApp {
 public:
  ~OptionFixture() override {
    // The dialog was given references to the module and the boxes, so it has to go before the
    // members do. If it has already deleted itself, the QPointer is null and the delete does
    // nothing.
    delete form.data();
    Settle();
  }

  std::filesystem::path SettingsPath() const { return dir / "HK.ini"; }
  // Adds the CR LF itself, so callers pass the bare line; checks with ReadBytes have to spell out
  // the line end.
  void WriteSettings(const std::string& line) { WriteBytes(SettingsPath(), line + "\r\n"); }

  // Builds a new module over the same directory on each call, so the settings come from the file
  // again. The assignment destroys the previous module, so an earlier dialog must be gone before a
  // second call.
  FormOption& Open(FileSystem& files) {
    module = std::make_unique<MainModule>(dir.path(), clock, files);
    // There is no parent to own the dialog. It deletes itself on closing, and the fixture's
    // destructor deletes one that is still open.
    form = new FormOption(*module, nullptr, boxes.Function());
    form->show();
    return *form;
  }
  FormOption& Open() { return Open(fs); }

  template <typename T>
  T* Control(const char* name) {
    // findChild searches the whole tree below the dialog, so controls inside the frames are found
    // without naming the frame.
    T* c = form->findChild<T*>(QString::fromLatin1(name));
    // An ASSERT cannot be used in a function that returns a value. A wrong name or type is
    // recorded here and nullptr is returned, so callers that use the result directly need a name
    // that exists.
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  QRadioButton* Option(const char* name) { return Control<QRadioButton>(name); }
  // click() emits the button's signals before it returns, so tests can look at the boxes asked
  // straight afterwards; whether the dialog is gone needs Unloaded().
  void Click(const char* button) { Control<QPushButton>(button)->click(); }

  // The selected options, as their names joined by ",".
  std::string Selected() {
    // Stays empty when no option is checked in any frame, which is what the settings line
    // "15,0,7,9" leads to.
    std::string out;
    for (const char* name : kOptions) {
      if (Option(name)->isChecked())
        out += (out.empty() ? "" : ",") + std::string(name);
    }
    return out;
  }
  // Edits the text as a user would. insert() subjects the text to the line edit's validator, if it
  // has one, whereas setText() would skip that check.
  void TypeUnit(const QString& text) {
    QLineEdit* edit = form->combTani()->lineEdit();
    edit->selectAll();
    edit->del();
    edit->insert(text);
  }
  // Closed and destroyed.
  bool Unloaded() {
    // A widget with WA_DeleteOnClose is deleted later, from the event loop, so the pointer turns
    // null only once events have run. After a false result the events have run too, and the dialog
    // really has stayed.
    Settle();
    return form.isNull();
  }

  // Members are destroyed from the bottom up. The module is given the directory's path, the clock
  // and the file system, so it stays declared below them, and the directory is removed last.
  test::TempDir dir;
  FixedClock clock{{2026, 1, 20, 12, 0, 0}};
  platform::OsFileSystem fs;
  std::unique_ptr<MainModule> module;
  test::ScriptedBoxes boxes;
  // A weak pointer: it owns nothing and becomes null when the dialog is deleted, which is how
  // Unloaded() can tell.
  QPointer<FormOption> form;
};

TEST_F(OptionFixture, FixedFrameWithTitleAndCloseBoxInTheTaskBar) {
  FormOption& f = Open();
  EXPECT_EQ(f.objectName(), "formoption");
  EXPECT_EQ(f.windowTitle(), "オプション");
  EXPECT_TRUE(f.isWindow());
  EXPECT_EQ(f.parentWidget(), nullptr);  // its own button in the task bar
  EXPECT_EQ(f.size(), QSize(383, 256));  // 5745 x 3840 twips
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(f.minimumSize(), f.maximumSize());
  const Qt::WindowFlags flags = f.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(f.isModal());
  // Unloaded() depends on this attribute: without it a closed dialog would merely be hidden and
  // the pointer would stay set.
  EXPECT_TRUE(f.testAttribute(Qt::WA_DeleteOnClose));
}

// One expected control. The parent is given by object name, and the rectangle is relative to that
// parent, as geometry() reports it; a radio button at 240, 240 twips is therefore 16, 16 pixels
// inside its frame.
struct ControlCase {
  const char* name;
  const char* parent;
  const char* text;  // nullptr: no text of its own
  QRect rect;
  double points;
};

TEST_F(OptionFixture, ControlsSitAtTheirTwipsInTheirFramesWithTheirTextsAndFonts) {
  Open();
  // The window's own font is 9 pt; the unit label and the minutes label are 9.75 pt.
  const ControlCase cases[] = {
      {"labltanni", "formoption", "単位時間", Px(120, 240, 975, 255), 9.75},
      {"combTani", "formoption", nullptr, Px(1080, 120, 735, 300), 9},
      {"Lablfun", "formoption", "分", Px(1920, 240, 255, 255), 9.75},
      {"lablstamarume", "formoption", "開始時間の丸め", Px(120, 840, 1455, 255), 9},
      {"framstamaru", "formoption", nullptr, Px(1800, 600, 3735, 615), 9},
      {"optnStaSute", "framstamaru", "切り捨て", Px(240, 240, 975, 255), 9},
      {"optnStaAge", "framstamaru", "切り上げ", Px(1320, 240, 1095, 255), 9},
      {"optnStaTikai", "framstamaru", "近い方へ", Px(2400, 240, 1095, 255), 9},
      {"lablendmaru", "formoption", "終了時間の丸め", Px(120, 1440, 1455, 255), 9},
      {"framendmaru", "formoption", nullptr, Px(1800, 1200, 3735, 615), 9},
      {"optnEndSute", "framendmaru", "切り捨て", Px(240, 240, 975, 255), 9},
      {"optnEndAge", "framendmaru", "切り上げ", Px(1320, 240, 1095, 255), 9},
      {"optnEndTikai", "framendmaru", "近い方へ", Px(2400, 240, 1215, 255), 9},
      {"lablhoho", "formoption", "表示方法", Px(120, 2040, 855, 255), 9},
      {"flamhoho", "formoption", nullptr, Px(1800, 1800, 3735, 1215), 9},
      {"optnSubete", "flamhoho", "すべてを表示する", Px(240, 240, 2415, 375), 9},
      {"optnItibu", "flamhoho", "同日付は最初と最後のみ表示する", Px(240, 720, 3135, 255), 9},
      {"comdok", "formoption", "OK", Px(360, 3240, 1455, 375), 9},
      {"comdcancel", "formoption", "キャンセル", Px(2160, 3240, 1455, 375), 9},
      {"cmndtojiru", "formoption", "閉じる", Px(3960, 3240, 1455, 375), 9},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* w = Control<QWidget>(c.name);
    ASSERT_NE(w, nullptr);
    // Stops the whole test rather than this case, because the next line goes through the pointer.
    ASSERT_NE(w->parentWidget(), nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), c.parent);
    EXPECT_EQ(w->geometry(), c.rect);
    // value(0) gives an empty string for an empty list, so a missing font family fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(w->font().families().value(0), "ＭＳ Ｐゴシック");
    // 9 and 9.75 are both exact in binary, so comparing the doubles for equality is sound.
    EXPECT_EQ(w->font().pointSizeF(), c.points);
    EXPECT_FALSE(w->font().bold());
    // Picks the text check by widget type: push buttons and radio buttons share the
    // QAbstractButton branch, and frames must have no title. The combo box matches no branch, so
    // its null text is never read.
    if (auto* l = qobject_cast<QLabel*>(w)) {
      EXPECT_EQ(l->text(), QString::fromUtf8(c.text));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_EQ(b->text(), QString::fromUtf8(c.text));
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      EXPECT_TRUE(g->title().isEmpty());  // frames without caption
    }
  }
}

// Item i shows i + 1 in two digits, so index 6 is "07", the item a later case picks.
TEST_F(OptionFixture, UnitListHoldsSixtyTwoDigitItems) {
  Open();
  QComboBox* unit = form->combTani();
  ASSERT_EQ(unit->count(), 60);
  EXPECT_EQ(unit->itemText(0), "01");
  EXPECT_EQ(unit->itemText(8), "09");
  EXPECT_EQ(unit->itemText(9), "10");
  EXPECT_EQ(unit->itemText(59), "60");
  EXPECT_TRUE(unit->isEditable());
  // Typing does not add to the list.
  TypeUnit("45");
  // Emits the signal directly, without a key event. On Return an editable QComboBox may by default
  // insert the typed text as a new item; the count has to stay at 60.
  unit->lineEdit()->returnPressed();
  EXPECT_EQ(unit->count(), 60);
}

TEST_F(OptionFixture, TabOrderStartsAtTheUnitBoxWhichHasTheFocus) {
  Open();
  EXPECT_EQ(form->focusWidget(), form->combTani());
  std::vector<std::string> order;
  QWidget* w = form->combTani();
  // The focus chain is a ring, so the walk ends when it is back at the unit box. The loop tests at
  // the end so that the unit box itself is collected first; the limit of 40 names stops a walk
  // that keeps collecting without coming round.
  do {
    // The chain also holds labels, frames and Qt's unnamed inner widgets. Keeping named, visible
    // widgets that accept Tab leaves the stops a user meets.
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form) && !w->objectName().isEmpty())
      order.push_back(w->objectName().toStdString());
    w = w->nextInFocusChain();
  } while (w != form->combTani() && order.size() < 40);
  // The three buttons come directly after the unit box although they sit at the bottom of the
  // window, so the order does not follow the layout.
  EXPECT_EQ(order,
            (std::vector<std::string>{"combTani", "comdok", "comdcancel", "cmndtojiru",
                                      "optnStaSute", "optnStaAge", "optnStaTikai", "optnEndSute",
                                      "optnEndAge", "optnEndTikai", "optnSubete", "optnItibu"}));
}

TEST_F(OptionFixture, CentredOnTheScreenByItsOuterSize) {
  FormOption& f = Open();
  // The 12000 twips below are 800 x 15. With another screen size the expected position would be
  // wrong, so the test stops here instead of reporting a misplaced window.
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 800));
  // Outer 387 x 260 pixels (2 pixels of frame each side), 5805 x 3900 twips:
  // (12000 - 5805) / 2 = 3097 twips -> 206.5 -> 206; (12000 - 3900) / 2 = 4050 -> 270.
  ASSERT_EQ(f.frameGeometry().size(), QSize(387, 260));
  EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(206, 270));
}

// Qt makes radio buttons with the same parent exclusive, so each frame forms its own group.
// Choosing optnStaTikai clears optnStaSute and leaves the end and display choices alone; moving a
// button to another parent would break this.
TEST_F(OptionFixture, OptionsExcludeOneAnotherWithinTheirFrameOnly) {
  Open();
  ASSERT_EQ(Selected(), "optnStaSute,optnEndSute,optnSubete");
  Option("optnStaTikai")->click();
  EXPECT_EQ(Selected(), "optnStaTikai,optnEndSute,optnSubete");
  Option("optnEndAge")->click();
  Option("optnItibu")->click();
  EXPECT_EQ(Selected(), "optnStaTikai,optnEndAge,optnItibu");
}

TEST_F(OptionFixture, NoFileCreatesTheDefaultsAndCancelLeavesThem) {
  Open();
  // The file is there as soon as the dialog has opened, before any button is pressed, so Cancel
  // has nothing to undo.
  EXPECT_EQ(ReadBytes(SettingsPath()), "15,1,1,1\r\n");
  EXPECT_EQ(form->combTani()->currentText(), "15");
  EXPECT_EQ(Selected(), "optnStaSute,optnEndSute,optnSubete");
  Click("comdcancel");
  EXPECT_TRUE(Unloaded());
  EXPECT_EQ(ReadBytes(SettingsPath()), "15,1,1,1\r\n");
}

// A settings line without its line end, and what the dialog must show for it; the selected names
// follow the order of kOptions.
struct ShowCase {
  const char* name;
  const char* file;
  const char* unitText;
  const char* selected;
};

// OptionFixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ShowSettingsTest : public OptionFixture, public ::testing::WithParamInterface<ShowCase> {};

// For "5,2,3,2" the unit is 5, start rounding 2 is optnStaAge, end rounding 3 is optnEndTikai and
// display 2 is optnItibu. The unit appears as "5", not as the list's "05".
TEST_P(ShowSettingsTest, TheFileIsShown) {
  const ShowCase& c = GetParam();
  WriteSettings(c.file);
  Open();
  EXPECT_EQ(form->combTani()->currentText(), c.unitText);
  EXPECT_EQ(Selected(), c.selected);
  // Values outside the sets still count as readable settings, so not even "15,0,7,9" brings up a
  // message.
  EXPECT_TRUE(boxes.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShowSettingsTest,
    ::testing::Values(
        ShowCase{"five_two_three_two", "5,2,3,2", "5", "optnStaAge,optnEndTikai,optnItibu"},
        ShowCase{"thirty_sixty", "60,3,2,1", "60", "optnStaTikai,optnEndAge,optnSubete"},
        // Values outside a frame's set select nothing there.
        ShowCase{"outside_the_sets", "15,0,7,9", "15", ""},
        ShowCase{"zero_unit", "0,1,1,1", "0", "optnStaSute,optnEndSute,optnSubete"},
        ShowCase{"negative_unit", "-5,1,1,1", "-5", "optnStaSute,optnEndSute,optnSubete"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OkCase {
  // Becomes part of the test's name, where gtest accepts just letters, digits and underscores, and
  // must be unique within the suite.
  const char* name;
  const char* file;
  // What the user does before OK; nullptr means OK is pressed on the dialog as it opened.
  std::function<void(OptionFixture&)> change;
  const char* written;
  Settings settings;
};

class OkRoundTripTest : public OptionFixture, public ::testing::WithParamInterface<OkCase> {};

TEST_P(OkRoundTripTest, OkStoresTheControlsAndWritesThem) {
  const OkCase& c = GetParam();
  WriteSettings(c.file);
  Open();
  // Calling an empty std::function throws, so the unchanged cases must skip the call.
  if (c.change)
    c.change(*this);
  Click("comdok");
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_TRUE(Unloaded());
  EXPECT_EQ(ReadBytes(SettingsPath()), std::string(c.written) + "\r\n");
  // The module belongs to the fixture, so its settings can still be read after the dialog is
  // destroyed. File and memory must agree: picking "07" stores 7 and writes "7", without the zero.
  EXPECT_EQ(module->settings, c.settings);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OkRoundTripTest,
    ::testing::Values(
        OkCase{"unchanged", "5,2,3,2", nullptr, "5,2,3,2", {5, 2, 3, 2}},
        OkCase{"picked_07_from_the_list",
               "15,1,1,1",
               [](OptionFixture& t) { t.form->combTani()->setCurrentIndex(6); },
               "7,1,1,1",
               {7, 1, 1, 1}},
        OkCase{"every_frame_changed",
               "15,1,1,1",
               [](OptionFixture& t) {
                 t.TypeUnit("30");
                 t.Option("optnStaAge")->click();
                 t.Option("optnEndTikai")->click();
                 t.Option("optnItibu")->click();
               },
               "30,2,3,2",
               {30, 2, 3, 2}},
        // A rounding frame with nothing selected keeps the value the settings hold.
        OkCase{"start_rounding_zero_kept", "15,0,1,1", nullptr, "15,0,1,1", {15, 0, 1, 1}},
        OkCase{"end_rounding_seven_kept", "15,1,7,1", nullptr, "15,1,7,1", {15, 1, 7, 1}},
        // No display option selected gives mode 2.
        OkCase{"display_zero_written_as_two", "15,1,1,0", nullptr, "15,1,1,2", {15, 1, 1, 2}},
        // Unit texts that are allowed: leading zeros, blanks, full-width digits.
        OkCase{"unit_with_leading_zeros",
               "15,1,1,1",
               [](OptionFixture& t) { t.TypeUnit("007"); },
               "7,1,1,1",
               {7, 1, 1, 1}},
        OkCase{"unit_with_blanks",
               "15,1,1,1",
               [](OptionFixture& t) { t.TypeUnit(" 45 "); },
               "45,1,1,1",
               {45, 1, 1, 1}},
        OkCase{"unit_in_full_width_digits",
               "15,1,1,1",
               [](OptionFixture& t) { t.TypeUnit(QStringLiteral("　６０")); },
               "60,1,1,1",
               {60, 1, 1, 1}},
        OkCase{"unit_one",
               "15,1,1,1",
               [](OptionFixture& t) { t.TypeUnit("1"); },
               "1,1,1,1",
               {1, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each round writes the file again and opens a fresh module, so no way of leaving sees the effects
// of the one before. Unloaded() must succeed before the next Open() replaces the module.
TEST_F(OptionFixture, CancelAndCloseAfterChangesLeaveFileAndSettingsAsTheyWere) {
  for (const char* how : {"comdcancel", "cmndtojiru", "close box"}) {
    SCOPED_TRACE(how);
    WriteSettings("5,2,3,2");
    Open();
    const Settings before = module->settings;
    TypeUnit("30");
    Option("optnStaSute")->click();
    Option("optnSubete")->click();
    // "close box" is no object name; it stands for closing the window itself, with no button
    // involved.
    if (std::string(how) == "close box") {
      form->close();
    } else {
      Click(how);
    }
    EXPECT_TRUE(Unloaded());
    EXPECT_EQ(ReadBytes(SettingsPath()), "5,2,3,2\r\n");
    EXPECT_EQ(module->settings, before);
  }
}

class RefusedUnitTest : public OptionFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedUnitTest, RefusedBeforeTheFileIsTouchedAndTheDialogStaysWithTheUsersValues) {
  WriteSettings("5,2,3,2");
  Open();
  const Settings before = module->settings;
  // Shows that a refusal stores nothing at all: the end rounding is valid, yet it must not reach
  // the settings while the unit is bad.
  Option("optnEndSute")->click();  // a change the user made besides the unit
  TypeUnit(QString::fromUtf8(GetParam()));
  Click("comdok");

  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].prompt, UnitRefusedMessage().prompt);
  EXPECT_TRUE(boxes.asked[0].prompt.contains("1 から 60"));
  EXPECT_EQ(ReadBytes(SettingsPath()), "5,2,3,2\r\n");
  EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\n");  // no new file begun beside it
  EXPECT_EQ(module->settings, before);
  // Lets pending events run first, so a deletion already on its way would show; the lines after it
  // need the dialog alive.
  ASSERT_FALSE(Unloaded());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->combTani()->currentText(), QString::fromUtf8(GetParam()));
  // Start 2 and display 2 come from the file, while the end rounding is the user's choice instead
  // of the file's 3.
  EXPECT_EQ(Selected(), "optnStaAge,optnEndSute,optnItibu");
}

// Covers both edges of the range (0 and 61), a number beyond 16 bits (40000), signs, a blank
// between digits, and 61 behind many zeros, where the length must not hide the value.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedUnitTest,
                         ::testing::Values("", "   ", "abc", "0", "00", "61", "99", "100", "40000",
                                           "-5", "+5", "1.5", "1 5", "15分",
                                           "000000000000000000061"));

TEST(ParseUnitText, WholeNumbersFromOneToSixty) {
  // An empty optional means refused. "1e1" and "0x10" would be 10 and 16 in other notations, both
  // within range, so they show that just plain decimal digits count; tabs around the number are
  // accepted like blanks.
  const std::map<QString, std::optional<std::int16_t>> cases = {
      {"1", 1},   {"01", 1}, {"60", 60},  {"060", 60},  {"\t7\t", 7}, {"0", {}},
      {"61", {}}, {"", {}},  {"1e1", {}}, {"0x10", {}}, {"٣", {}},  // an Arabic-Indic digit is not
                                                                    // one of the digits allowed
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(ParseUnitText(text), expected) << text.toStdString();
}

TEST_F(OptionFixture, SettingsThatCannotBeWrittenAreReportedAndStayInTheSharedSettings) {
  WriteSettings("5,2,3,2");
  test::FaultyFileSystem faulty;
  Open(faulty);
  // Set after the dialog has opened, so the failure hits the save at OK and not the load.
  faulty.failRename = true;
  TypeUnit("30");
  Option("optnSubete")->click();
  Click("comdok");

  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_TRUE(boxes.asked[0].prompt.startsWith("設定を保存できませんでした。"));
  EXPECT_EQ(boxes.asked[0].icon, QMessageBox::Warning);
  EXPECT_EQ(ReadBytes(SettingsPath()), "5,2,3,2\r\n");
  EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\n");
  // Unlike a refused unit, a failed write leaves the new values in memory: 30 and display 1 are
  // stored while the file still says 5,2,3,2.
  EXPECT_EQ(module->settings, (Settings{30, 2, 3, 1}));
  // Still open, so OK can be tried again once the file can be written.
  ASSERT_FALSE(Unloaded());
  faulty.failRename = false;
  Click("comdok");
  EXPECT_TRUE(Unloaded());
  EXPECT_EQ(ReadBytes(SettingsPath()), "30,2,3,1\r\n");
}

// A settings file that exists but cannot be read: the dialog says so and shows the
// defaults, the file stays, and OK replaces it only after a Yes.
struct UnreadableCase {
  const char* name;
  // Puts something unreadable at the settings path before the dialog opens.
  std::function<void(const std::filesystem::path&)> make;
  bool replaceable;  // whether a Yes can replace it (a directory cannot be)
};

class UnreadableSettingsTest : public OptionFixture,
                               public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableSettingsTest, TheDialogSaysSoAndOkAsksBeforeItReplacesTheFile) {
  const UnreadableCase& c = GetParam();
  c.make(SettingsPath());
  // symlink_status does not follow links, so the looping link is reported as a link instead of an
  // error. Comparing the type later shows that the same kind of entry is still in place.
  const auto type = std::filesystem::symlink_status(SettingsPath()).type();
  Open();
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_TRUE(boxes.asked[0].prompt.startsWith("HK.ini を読み込めません"))
      << boxes.asked[0].prompt.toStdString();
  EXPECT_EQ(form->combTani()->currentText(), "15");
  EXPECT_EQ(Selected(), "optnStaSute,optnEndSute,optnSubete");
  EXPECT_EQ(std::filesystem::symlink_status(SettingsPath()).type(), type);

  // No (here Esc): nothing is written and the dialog stays with the user's values.
  TypeUnit("30");
  Click("comdok");
  ASSERT_EQ(boxes.asked.size(), 2u);
  EXPECT_EQ(boxes.asked[1].prompt, ReplaceUnreadableQuestion().prompt);
  // With No as the default, pressing Return on the question cannot replace the file.
  EXPECT_EQ(boxes.asked[1].defaultButton, QMessageBox::No);
  EXPECT_EQ(std::filesystem::symlink_status(SettingsPath()).type(), type);
  EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\n");
  ASSERT_FALSE(Unloaded());
  EXPECT_EQ(form->combTani()->currentText(), "30");

  // Yes: replaced, when a file can take its place.
  boxes.next = {QMessageBox::Yes};
  // Asks again, since the earlier No is not remembered, and takes the one scripted answer.
  Click("comdok");
  if (c.replaceable) {
    EXPECT_TRUE(Unloaded());
    EXPECT_EQ(ReadBytes(SettingsPath()), "30,1,1,1\r\n");
  } else {
    // One box at opening, the question answered No, the question answered Yes, then the failed
    // save: four in all.
    ASSERT_EQ(boxes.asked.size(), 4u);
    EXPECT_TRUE(boxes.asked[3].prompt.startsWith("設定を保存できませんでした。"));
    EXPECT_EQ(std::filesystem::symlink_status(SettingsPath()).type(), type);
    EXPECT_FALSE(Unloaded());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSettingsTest,
                         ::testing::Values(UnreadableCase{"fifo",
                                                          [](const std::filesystem::path& p) {
                                                            // A plain open of a fifo for reading waits until a
                                                            // writer appears, and none does here; a reader that
                                                            // waited would hang this test.
                                                            ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
                                                          },
                                                          true},
                                           UnreadableCase{"symlink_loop",
                                                          [](const std::filesystem::path& p) {
                                                            // The link's target is its own file name, relative
                                                            // to its directory, so resolving it never ends and
                                                            // opening fails.
                                                            std::filesystem::create_symlink(
                                                                p.filename(), p);
                                                          },
                                                          false},
                                           UnreadableCase{"directory",
                                                          [](const std::filesystem::path& p) {
                                                            std::filesystem::create_directory(p);
                                                          },
                                                          false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionFixture, ReadableSettingsAreSavedWithoutAQuestion) {
  // Also when the file was unreadable when the dialog opened but is readable at OK.
  std::filesystem::create_directory(SettingsPath());
  Open();
  ASSERT_EQ(boxes.asked.size(), 1u);
  std::filesystem::remove(SettingsPath());
  WriteSettings("5,2,3,2");
  Click("comdok");
  // Readability is judged again at OK, so no question is added to the message from opening.
  EXPECT_EQ(boxes.asked.size(), 1u);
  EXPECT_TRUE(Unloaded());
  // The controls still hold the defaults from opening, and these replace the 5,2,3,2 that the
  // dialog never loaded.
  EXPECT_EQ(ReadBytes(SettingsPath()), "15,1,1,1\r\n");
}

}  // namespace
}  // namespace hakarin
