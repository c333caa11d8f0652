// The windows' descriptions hold together: every control has a name of its own and sits
// inside its window or frame, no two controls overlap unless the form lays them out to
// share an edge, the option buttons stand in frames, the tab order names the controls
// that take the focus; and every window and control is as kept in descriptions.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "forms/formdays.h"
#include "forms/forminitform.h"
#include "forms/formjoho.h"
#include "forms/formoption.h"
#include "forms/forms.h"
#include "forms/formversion.h"
#include "tests/support/temp_dir.h"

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
    for (const char* own : {"chekSleep", "chekAway", "combAway", "chekIdle", "combIdle",
                            "chekTarget", "combTarget", "chekKinmu1", "chekKinmu2", "chekKinmu3",
                            "chekKinmu4", "chekKinmu5", "chekKinmu6", "chekKinmu7"})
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

// The kept dump of every description: each window's caption, size, style, placing, font,
// tab order and shared edges, and each control's kind, name, frame, rectangle, caption,
// font, alignment, colours and border, one line each; then the tray window's menu. The version the
// about window shows is the build's, written as @PROJECT_VERSION@. After a deliberate change of a
// description, run the suite once with HAKARIN_WRITE_EXPECTED=1 and read the diff of
// tests/forms/descriptions.txt line by line before committing it.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

std::string WithoutBuildVersion(std::string text) {
  const std::string version = HAKARIN_VERSION;
  for (std::size_t at = text.find(version); !version.empty() && at != std::string::npos;
       at = text.find(version, at))
    text.replace(at, version.size(), "@PROJECT_VERSION@");
  return text;
}

std::string FontText(const Font& f) {
  std::ostringstream out;
  out << f.points << (f.bold ? " bold" : "");
  return out.str();
}

std::string ColourText(const std::optional<Colour>& c) {
  if (!c)
    return "none";
  switch (c->kind) {
    case Colour::Kind::kWindowText:
      return "window-text";
    case Colour::Kind::kButtonFace:
      return "button-face";
    case Colour::Kind::kRgb:
      break;
  }
  char rgb[16];
  std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", c->red, c->green, c->blue);
  return rgb;
}

const char* KindText(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
      return "label";
    case ControlKind::kButton:
      return "button";
    case ControlKind::kTextCombo:
      return "combo";
    case ControlKind::kFrame:
      return "frame";
    case ControlKind::kOption:
      return "option";
    case ControlKind::kImage:
      return "image";
    case ControlKind::kPicture:
      return "picture";
    case ControlKind::kCheck:
      return "check";
  }
  return "?";
}

const char* AlignText(Align align) {
  switch (align) {
    case Align::kTopLeft:
      return "top-left";
    case Align::kTopCentre:
      return "top-centre";
    case Align::kMiddleCentre:
      return "middle-centre";
  }
  return "?";
}

std::string Names(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names)
    out += " " + n;
  return out;
}

std::string Dump(std::string_view shownAs, const FormDescription& f) {
  std::ostringstream out;
  out << "window " << shownAs << " (" << f.name << ") " << Quoted(f.caption) << "\n";
  out << "  client " << f.clientWidth << " x " << f.clientHeight << ", font " << FontText(f.font)
      << ", background " << ColourText(f.background) << "\n";
  out << "  style" << (f.style.closeBox ? " close-box" : " title-bar-only")
      << (f.style.taskBar ? " task-bar" : "") << (f.style.topmost ? " topmost" : "") << ", placed "
      << (f.placement == Placement::kCentredOnScreen ? "centred-on-screen" : "centred-in-work-area")
      << "\n";
  out << "  tab order" << (f.tabOrder.empty() ? " as made" : Names(f.tabOrder)) << "\n";
  out << "  esc " << (f.cancelButton.empty() ? "nothing" : f.cancelButton) << "\n";
  for (const FormDescription::EnterPresses& e : f.enterPresses)
    out << "  enter in" << Names(e.controls) << " clicks " << e.button << "\n";
  for (const SharedEdges& e : f.sharedEdges)
    out << "  shared edges of " << e.twips << " twips:" << Names(e.controls) << "\n";
  for (const Overhang& o : f.overhangs)
    out << "  overhang " << o.control << " by " << o.twips << " twips\n";
  for (const Control& c : f.controls) {
    out << "  " << KindText(c.kind) << " " << c.name;
    if (!c.frame.empty())
      out << " in " << c.frame;
    out << " at " << c.rect.left << "," << c.rect.top << " size " << c.rect.width << "x"
        << c.rect.height << " " << Quoted(WithoutBuildVersion(c.caption)) << " font "
        << (c.font ? FontText(*c.font) : "of-window") << " " << AlignText(c.align) << " text "
        << ColourText(c.text) << " fill " << ColourText(c.fill) << (c.border ? " border" : "")
        << (c.multiLine ? " multi-line" : "") << "\n";
  }
  return out.str();
}

// The tray window's menu: its top-level item, then each item or separator in order.
std::string Dump(const MenuDescription& menu) {
  std::ostringstream out;
  out << "menu " << menu.name << " " << Quoted(menu.caption) << "\n";
  for (const MenuItem& item : menu.items) {
    if (item.separator())
      out << "  separator " << item.name << "\n";
    else
      out << "  item " << item.name << " " << Quoted(item.caption) << "\n";
  }
  return out.str();
}

std::filesystem::path KeptDump() {
  const char* source = std::getenv("HAKARIN_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests" / "forms" / "descriptions.txt";
}

TEST(Descriptions, AreTheOnesKept) {
  std::string dump;
  for (const char* name : kForms) {
    const std::string_view shown = name;
    dump += Dump(shown, shown == "formdays+target" ? FormDaysTargetDescription() : *Describe(name));
  }
  dump += Dump(TrayMenu());
  const std::filesystem::path kept = KeptDump();
  const std::string expected =
      std::filesystem::exists(kept) ? test::ReadBytes(kept) : std::string();
  if (std::getenv("HAKARIN_WRITE_EXPECTED") != nullptr) {
    if (dump != expected)
      test::WriteBytes(kept, dump);
    return;
  }
  ASSERT_FALSE(expected.empty()) << kept.string() << " missing";
  // The lines that differ, each with its number, rather than the whole dump twice.
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      out.push_back(line);
    return out;
  };
  const std::vector<std::string> now = lines(dump);
  const std::vector<std::string> was = lines(expected);
  int shown = 0;
  for (std::size_t i = 0; i < std::max(now.size(), was.size()) && shown < 20; ++i) {
    const std::string a = i < was.size() ? was[i] : "(none)";
    const std::string b = i < now.size() ? now[i] : "(none)";
    if (a != b) {
      ADD_FAILURE() << "line " << i + 1 << "\n  kept: " << a << "\n  now:  " << b;
      ++shown;
    }
  }
  EXPECT_TRUE(dump == expected) << "a description changed: if deliberately, write " << kept.string()
                                << " again (HAKARIN_WRITE_EXPECTED=1) and read its diff";
}

// The about window shows the version the program is built with, not a copy of it.
TEST(Descriptions, TheAboutWindowShowsTheBuildsVersion) {
  EXPECT_EQ(FormVersionDescription().Find("lablTytle2")->caption,
            std::string("Ver") + HAKARIN_VERSION);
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
