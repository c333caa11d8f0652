// The windows' descriptions hold together: every control has a name of its own and sits
// inside its window or frame, no two controls overlap unless the form lays them out to
// share an edge, the option buttons stand in frames, the tab order names the controls
// that take the focus; and each window and control carries its own text and font.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "forms/formdays.h"
#include "forms/formjoho.h"
#include "forms/formoption.h"
#include "forms/forms.h"
#include "forms/formversion.h"

namespace hakarin::forms {
namespace {

// "formdays+target": the days window as it is made while a target is set.
const char* const kForms[] = {FormJoho::kName, FormDays::kName, FormOption::kName,
                              FormVersion::kName, "formdays+target"};

class EachForm : public ::testing::TestWithParam<const char*> {
 protected:
  const FormDescription& form() const {
    if (std::string_view(GetParam()) == "formdays+target")
      return FormDaysTargetDescription();
    return *Describe(GetParam());
  }
  // The width and height of the client area of what holds `c`: the window or its frame.
  std::pair<int, int> ParentExtent(const Control& c) const {
    if (c.frame.empty())
      return {form().clientWidth, form().clientHeight};
    const Control* frame = form().Find(c.frame);
    return frame == nullptr ? std::pair{0, 0} : std::pair{frame->rect.width, frame->rect.height};
  }
};

TEST_P(EachForm, IsDescribedUnderItsName) {
  const std::string_view param = GetParam();
  const std::string_view name = param.substr(0, param.find('+'));
  ASSERT_NE(Describe(name), nullptr);
  EXPECT_EQ(form().name, name);
  EXPECT_GT(form().clientWidth, 0);
  EXPECT_GT(form().clientHeight, 0);
}

TEST_P(EachForm, ControlsHaveNamesOfTheirOwnAndOptionsStandInEarlierFrames) {
  std::set<std::string> seen;
  for (const Control& c : form().controls) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.name.empty());
    EXPECT_TRUE(seen.insert(c.name).second) << "named twice";
    EXPECT_EQ(c.kind == ControlKind::kOption, !c.frame.empty()) << "only options in frames";
    if (!c.frame.empty()) {
      const int frame = form().IndexOf(c.frame);
      ASSERT_GE(frame, 0) << c.frame;
      EXPECT_EQ(form().controls[static_cast<std::size_t>(frame)].kind, ControlKind::kFrame);
      EXPECT_LT(frame, form().IndexOf(c.name)) << "a frame is made before what it holds";
    }
  }
}

TEST_P(EachForm, EveryControlLiesInsideWhatHoldsIt) {
  for (const Control& c : form().controls) {
    SCOPED_TRACE(c.name);
    const auto [width, height] = ParentExtent(c);
    const int beyond =
        std::max({-c.rect.left, -c.rect.top, c.rect.right() - width, c.rect.bottom() - height});
    const auto declared = std::find_if(form().overhangs.begin(), form().overhangs.end(),
                                       [&c](const Overhang& o) { return o.control == c.name; });
    EXPECT_GT(c.rect.width, 0);
    EXPECT_GT(c.rect.height, 0);
    if (declared == form().overhangs.end()) {
      EXPECT_LE(beyond, 0) << "reaches past the edge by " << beyond << " twips";
    } else {
      // Declared, and as far as declared: no further, and not for a control that fits.
      EXPECT_GT(beyond, 0) << "declared to reach past the edge, but fits";
      EXPECT_LE(beyond, declared->twips);
    }
  }
}

TEST_P(EachForm, NoTwoControlsOverlapUnlessTheyShareAnEdgeByDesign) {
  const auto& controls = form().controls;
  // The thinnest band that two controls may share, by the form's declarations.
  const auto allowed = [this](const Control& a, const Control& b) -> int {
    int twips = 0;
    for (const SharedEdges& s : form().sharedEdges) {
      const auto has = [&s](const Control& c) {
        return std::find(s.controls.begin(), s.controls.end(), c.name) != s.controls.end();
      };
      if (has(a) && has(b))
        twips = std::max(twips, s.twips);
    }
    return twips;
  };
  int overlaps = 0;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const Control& a = controls[i];
      const Control& b = controls[j];
      if (a.frame != b.frame)
        continue;  // in another frame, or a frame and an option of its own
      const int x = std::min(a.rect.right(), b.rect.right()) - std::max(a.rect.left, b.rect.left);
      const int y = std::min(a.rect.bottom(), b.rect.bottom()) - std::max(a.rect.top, b.rect.top);
      if (x <= 0 || y <= 0)
        continue;
      ++overlaps;
      EXPECT_LE(std::min(x, y), allowed(a, b))
          << a.name << " and " << b.name << " overlap by " << x << " x " << y << " twips";
    }
  }
  // Every declaration names controls of the form, and is needed by at least one overlap.
  for (const SharedEdges& s : form().sharedEdges) {
    for (const std::string& name : s.controls)
      EXPECT_NE(form().Find(name), nullptr) << name;
  }
  EXPECT_EQ(overlaps > 0, !form().sharedEdges.empty());
}

TEST_P(EachForm, TabOrderNamesEachControlThatTakesTheFocusOnce) {
  std::vector<std::string> expected;
  for (const Control& c : form().controls) {
    if (TakesFocus(c))
      expected.push_back(c.name);
  }
  std::vector<std::string> order = form().FocusOrder();
  if (form().tabOrder.empty()) {
    EXPECT_EQ(order, expected);  // the order they are made in
  }
  std::set<std::string> once(order.begin(), order.end());
  EXPECT_EQ(once.size(), order.size()) << "a control named twice";
  std::sort(order.begin(), order.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(order, expected);
}

TEST_P(EachForm, EscClicksACommandButtonOrNothing) {
  if (form().cancelButton.empty())
    return;
  const Control* c = form().Find(form().cancelButton);
  ASSERT_NE(c, nullptr) << form().cancelButton;
  EXPECT_EQ(c->kind, ControlKind::kButton);
}

TEST_P(EachForm, EnterClicksACommandButtonInTheBoxesNamed) {
  for (const FormDescription::EnterPresses& e : form().enterPresses) {
    const Control* button = form().Find(e.button);
    ASSERT_NE(button, nullptr) << e.button;
    EXPECT_EQ(button->kind, ControlKind::kButton);
    for (const std::string& name : e.controls) {
      const Control* c = form().Find(name);
      ASSERT_NE(c, nullptr) << name;
      EXPECT_EQ(c->kind, ControlKind::kTextCombo) << name;
      EXPECT_EQ(form().EnterButtonOf(name), e.button);
    }
  }
  EXPECT_EQ(form().EnterButtonOf("no such control"), "");
}

// The work areas of the laptops' screens the windows must fit, title bar and frame
// included: 1366 x 768 at 100 % and 1920 x 1080 at 150 %, each less a task bar of 48
// pixels at 100 % (72 at 150 %). Any row or column added to a window is checked here.
struct WorkArea {
  int width;
  int height;
  int dotsPerInch;
};
constexpr WorkArea kLaptopWorkAreas[] = {{1366, 720, 96}, {1920, 1008, 144}};

TEST_P(EachForm, FitsTheWorkAreaOfALaptopsScreenWithItsFrame) {
  for (const WorkArea& a : kLaptopWorkAreas) {
    SCOPED_TRACE(std::to_string(a.width) + " x " + std::to_string(a.height) + " at " +
                 std::to_string(a.dotsPerInch) + " dpi");
    EXPECT_TRUE(form().FitsWorkArea(a.width, a.height, a.dotsPerInch))
        << form().clientWidth << " x " << form().clientHeight << " twips";
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, EachForm, ::testing::ValuesIn(kForms));

TEST(FitsWorkArea, TheClientAreaAndTheLargestFrameInWholePixels) {
  FormDescription f;
  // At 144 dots per inch: 1266 + 2 x 12 pixels wide; 950 + 46 (46.5, halves to even) + 12
  // high.
  f.clientWidth = 12660;
  f.clientHeight = 9500;
  EXPECT_TRUE(f.FitsWorkArea(1290, 1008, 144));
  EXPECT_FALSE(f.FitsWorkArea(1289, 1008, 144));
  f.clientHeight = 9510;  // 951 pixels: one too many
  EXPECT_FALSE(f.FitsWorkArea(1920, 1008, 144));
  // The window 日ごとの使用時間 had before: 982 pixels high at 144 dots per inch.
  f.clientHeight = 9825;
  EXPECT_FALSE(f.FitsWorkArea(1920, 1008, 144));
  EXPECT_TRUE(f.FitsWorkArea(1366, 720, 96));
}

TEST(TabStops, OneOptionOfEachFrameTheSelectedOneOrTheFirst) {
  const FormDescription& f = *Describe(FormOption::kName);
  const std::vector<std::string> head = {"combTani", "comdok", "comdcancel", "cmndtojiru"};
  struct Case {
    std::set<std::string> selected;
    std::vector<std::string> options;  // the stops after the buttons
  };
  const Case cases[] = {
      {{"optnStaAge", "optnEndTikai", "optnItibu"}, {"optnStaAge", "optnEndTikai", "optnItibu"}},
      // None selected in a frame (a value outside 1 to 3): its first option.
      {{}, {"optnStaSute", "optnEndSute", "optnSubete"}},
      {{"optnEndAge"}, {"optnStaSute", "optnEndAge", "optnSubete"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected = head;
    expected.insert(expected.end(), c.options.begin(), c.options.end());
    // The program's own settings after every specified control.
    for (const char* own :
         {"chekSleep", "chekAway", "combAway", "chekTarget", "combTarget", "chekKinmu1",
          "chekKinmu2", "chekKinmu3", "chekKinmu4", "chekKinmu5", "chekKinmu6", "chekKinmu7"})
      expected.push_back(own);
    EXPECT_EQ(
        f.TabStops([&c](std::string_view n) { return c.selected.count(std::string(n)) != 0; }),
        expected)
        << c.options.front();
  }
  // The arrow keys: the next option of the frame, round; the one before going back.
  struct Move {
    const char* from;
    bool back;
    const char* to;
  };
  for (const Move m :
       {Move{"optnStaSute", false, "optnStaAge"}, Move{"optnStaTikai", false, "optnStaSute"},
        Move{"optnStaSute", true, "optnStaTikai"}, Move{"optnEndAge", true, "optnEndSute"},
        Move{"optnItibu", false, "optnSubete"}, Move{"comdok", false, ""}}) {
    EXPECT_EQ(f.NextOptionOfFrame(m.from, m.back), m.to) << m.from;
  }
  // A window without options: every control that takes the focus.
  const FormDescription& about = *Describe(FormVersion::kName);
  EXPECT_EQ(about.TabStops([](std::string_view) { return false; }), about.FocusOrder());
}

struct WindowCase {
  const char* name;
  const char* caption;
  WindowStyle style;
  Font font;
};

TEST(Windows, CaptionStyleAndFont) {
  const WindowCase cases[] = {
      // Topmost, a close box, no task-bar button.
      {"formjoho", "時間情報表示", {true, false, true}, {12, true}},
      // A close box and its own task-bar button.
      {"formoption", "オプション", {true, true, false}, {9, false}},
      // A title bar alone, no task-bar button.
      {"formversion", "ＨＫＲについて", {false, false, false}, {9, false}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FormDescription& f = *Describe(c.name);
    EXPECT_EQ(f.caption, c.caption);
    EXPECT_EQ(f.style.closeBox, c.style.closeBox);
    EXPECT_EQ(f.style.taskBar, c.style.taskBar);
    EXPECT_EQ(f.style.topmost, c.style.topmost);
    EXPECT_EQ(f.font, c.font);
  }
  EXPECT_EQ(FormVersionDescription().background, Colour::ButtonFace());
}

struct TextCase {
  const char* form;
  const char* control;
  const char* caption;
  std::optional<Font> font;  // none: the window's
};

TEST(Controls, TextsAndFonts) {
  const Font bold14{14.25, true};
  const Font nine{9, false};
  const TextCase cases[] = {
      {"formjoho", "combnen", "", {}},
      {"formjoho", "LablNen", "年", bold14},
      {"formjoho", "combtuki", "", {}},
      {"formjoho", "labltuki", "月分", bold14},
      {"formjoho", "Label1_0", "＜開始情報＞", Font{12, false}},
      {"formjoho", "Label1_1", "＜終了情報＞", Font{12, false}},
      {"formjoho", "labltdate_0", "日付", nine},
      {"formjoho", "labltyobi_0", "曜日", nine},
      {"formjoho", "labltstime_0", "時間", nine},
      {"formjoho", "labltdate_1", "日付", nine},
      {"formjoho", "labltyobi_1", "曜日", nine},
      {"formjoho", "labltstime_1", "時間", nine},
      {"formjoho", "labltktime", "経過時間", nine},
      {"formjoho", "comdHyoji", "再表示", nine},
      {"formjoho", "comdtop", "先頭ページ", nine},
      {"formjoho", "comdnext", "次ページ", nine},
      {"formjoho", "comdtojiru", "閉じる", nine},
      {"formoption", "labltanni", "単位時間", Font{9.75, false}},
      {"formoption", "combTani", "15", {}},
      {"formoption", "Lablfun", "分", Font{9.75, false}},
      {"formoption", "lablstamarume", "開始時間の丸め", {}},
      {"formoption", "framstamaru", "", {}},
      {"formoption", "optnStaSute", "切り捨て", {}},
      {"formoption", "optnStaAge", "切り上げ", {}},
      {"formoption", "optnStaTikai", "近い方へ", {}},
      {"formoption", "lablendmaru", "終了時間の丸め", {}},
      {"formoption", "framendmaru", "", {}},
      {"formoption", "optnEndSute", "切り捨て", {}},
      {"formoption", "optnEndAge", "切り上げ", {}},
      {"formoption", "optnEndTikai", "近い方へ", {}},
      {"formoption", "lablhoho", "表示方法", {}},
      {"formoption", "flamhoho", "", {}},
      {"formoption", "optnSubete", "すべてを表示する", {}},
      {"formoption", "optnItibu", "同日付は最初と最後のみ表示する", {}},
      {"formoption", "comdok", "OK", {}},
      {"formoption", "comdcancel", "キャンセル", {}},
      {"formoption", "cmndtojiru", "閉じる", {}},
      {"formoption", "chekSleep", "スリープの前に END を、復帰の後に START を記録する", {}},
      {"formoption", "chekAway", "画面のロックが続いたら離席として記録する", {}},
      {"formoption", "lablAway", "離席とするロックの長さ", {}},
      {"formoption", "combAway", "30", {}},
      {"formoption", "lablAwayFun", "分", {}},
      {"formoption", "chekTarget", "1日の目標", {}},
      {"formoption", "combTarget", "8:00", {}},
      {"formoption", "lablTarget", "時間:分、または分", {}},
      {"formoption", "lablKinmubi", "勤務日", {}},
      {"formoption", "chekKinmu1", "月", {}},
      {"formoption", "chekKinmu2", "火", {}},
      {"formoption", "chekKinmu3", "水", {}},
      {"formoption", "chekKinmu4", "木", {}},
      {"formoption", "chekKinmu5", "金", {}},
      {"formoption", "chekKinmu6", "土", {}},
      {"formoption", "chekKinmu7", "日", {}},
      {"formversion", "lablTitle1", "Hakarin", Font{26.25, true}},
      {"formversion", "lablTytle2", "Ver" HAKARIN_VERSION, Font{21.75, true}},
      {"formversion", "Image1", "", {}},
      {"formversion", "lablversion", "", Font{12, false}},
      {"formversion", "cmndOk", "ＯＫ", Font{12, false}},
  };
  std::map<std::string, std::size_t> seen;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + c.control);
    ++seen[c.form];
    const Control* control = Describe(c.form)->Find(c.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->caption, c.caption);
    EXPECT_EQ(control->font, c.font);
  }
  // The report's grid is the rest of its controls.
  EXPECT_EQ(FormJohoDescription().controls.size(), seen["formjoho"] + kPageRows * kPageColumns);
  EXPECT_EQ(FormOptionDescription().controls.size(), seen["formoption"]);
  EXPECT_EQ(FormVersionDescription().controls.size(), seen["formversion"]);
}

TEST(Controls, TheAboutWindowsColours) {
  const FormDescription& f = FormVersionDescription();
  EXPECT_EQ(f.Find("lablTitle1")->text, Colour::Rgb(0, 0, 255));
  EXPECT_FALSE(f.Find("lablTitle1")->fill);  // transparent
  EXPECT_EQ(f.Find("lablTytle2")->text, Colour::Rgb(255, 0, 255));
  EXPECT_EQ(f.Find("lablTytle2")->fill, Colour::ButtonFace());  // opaque, as the window
  EXPECT_EQ(f.Find("lablversion")->text, Colour::WindowText());
  EXPECT_FALSE(f.Find("lablversion")->fill);
  EXPECT_TRUE(f.Find("lablversion")->multiLine);
  EXPECT_EQ(f.Find("lablversion")->align, Align::kTopCentre);
  EXPECT_EQ(f.Find("lablTitle1")->align, Align::kTopLeft);
  EXPECT_EQ(f.Find("lablTytle2")->align, Align::kTopLeft);
  EXPECT_EQ(f.Find("Image1")->kind, ControlKind::kImage);
}

TEST(Controls, TheReportsGridIsSeventyBorderedCentredCellsBlackOnWhite) {
  const FormDescription& f = FormJohoDescription();
  for (int r = 0; r < kPageRows; ++r) {
    for (int c = 0; c < kPageColumns; ++c) {
      const std::string& name = FormJoho::CellName(r, c);
      SCOPED_TRACE(name);
      EXPECT_EQ(name, std::string(FormJoho::kColumnNames[c]) + "_" + std::to_string(r));
      const Control* cell = f.Find(name);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->kind, ControlKind::kLabel);
      EXPECT_EQ(cell->caption, " ");
      EXPECT_TRUE(cell->border);
      EXPECT_EQ(cell->fill, Colour::Rgb(255, 255, 255));
      EXPECT_EQ(cell->text, Colour::Rgb(0, 0, 0));
      EXPECT_EQ(cell->align, Align::kMiddleCentre);
      EXPECT_EQ(cell->font, (Font{9, false}));
    }
  }
  // The headings above the cells are centred and have no border.
  for (const char* heading : {"labltdate_0", "labltktime"}) {
    EXPECT_EQ(f.Find(heading)->align, Align::kTopCentre);
    EXPECT_FALSE(f.Find(heading)->border);
  }
}

}  // namespace
}  // namespace hakarin::forms
