// The windows as the Win32 back end makes them from their descriptions, in this process:
// the window's style, owner and client size at the screen's resolution; each control's
// class, place, font (ＭＳ Ｐゴシック with the Japanese character set at the described size),
// colours and tab order; captions that fit their controls with the fonts installed; the
// centring by the outer size; the options of a frame; the menu made from the menu tree.
#include <windows.h>
// After windows.h, which declares what it uses.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "forms/controls.h"
#include "forms/formdays.h"
#include "forms/formjoho.h"
#include "forms/formoption.h"
#include "forms/forms.h"
#include "forms/formversion.h"
#include "forms/geometry.h"
#include "platform/os.h"
#include "tests/forms/form_fixture.h"
#include "tests/forms/sized_texts.h"
#include "win32/message_box.h"
#include "win32/text.h"
#include "win32/tray_icon.h"
#include "win32/tray_window.h"

namespace hakarin {
namespace {

using forms::Control;
using forms::ControlKind;

class Win32FormTest : public test::FormTest {
 protected:
  Win32FormTest() {
    tray.setMessageBox([this](HWND, const forms::BoxRequest& r) { return boxes.Ask(r); });
    WriteLog("202601", test::JanuaryPairs(1));  // so that the report opens without a box
  }
  win32::FormWindowW32& OpenW32(std::string_view name) {
    tray.ShowForm(name);
    win32::FormWindowW32* w = tray.Find(name);
    EXPECT_NE(w, nullptr) << name;
    return *w;
  }
  // Twips to this screen's pixels.
  int Px(double twips) const { return forms::TwipsToPixels(twips, tray.TwipsPerPixel()); }

  win32::TrayWindowW32 tray{module, ::GetModuleHandleW(nullptr)};
};

class EachW32Form : public Win32FormTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    // The days window as it is made while a target is set.
    if (std::string_view(GetParam()) == "formdays+target") {
      module.UseProgramSettings({.targetMinutes = 480});
      window = &OpenW32(forms::FormDays::kName);
      return;
    }
    window = &OpenW32(GetParam());
  }
  const forms::FormDescription& form() const { return window->description(); }
  HWND Of(const Control& c) const { return window->control(c.name); }

  win32::FormWindowW32* window = nullptr;
};

TEST_P(EachW32Form, TheWindowIsFixedAndFramedAsItsStyleSays) {
  const forms::FormDescription& f = form();
  HWND h = window->hwnd();
  EXPECT_EQ(win32::Utf8([h] {
              wchar_t t[128] = {};
              ::GetWindowTextW(h, t, 128);
              return std::wstring(t);
            }()),
            f.caption);
  const LONG_PTR style = ::GetWindowLongPtrW(h, GWL_STYLE);
  const LONG_PTR ex = ::GetWindowLongPtrW(h, GWL_EXSTYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ((style & WS_SYSMENU) != 0, f.style.closeBox);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_EQ((ex & WS_EX_APPWINDOW) != 0, f.style.taskBar);
  EXPECT_EQ(::GetWindow(h, GW_OWNER), f.style.taskBar ? nullptr : tray.hwnd());
  EXPECT_EQ((ex & WS_EX_TOPMOST) != 0, f.style.topmost);
  EXPECT_TRUE(::IsWindowVisible(h));
  RECT client{};
  ::GetClientRect(h, &client);
  EXPECT_EQ(client.right, Px(f.clientWidth));
  EXPECT_EQ(client.bottom, Px(f.clientHeight));
}

TEST_P(EachW32Form, EachControlIsTheChildItsDescriptionSays) {
  for (const Control& c : form().controls) {
    SCOPED_TRACE(c.name);
    HWND h = Of(c);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(h), win32::kFirstControlId + form().IndexOf(c.name));
    wchar_t cls[32] = {};
    ::GetClassNameW(h, cls, 32);
    const LONG_PTR style = ::GetWindowLongPtrW(h, GWL_STYLE);
    switch (c.kind) {
      case ControlKind::kLabel:
      case ControlKind::kImage:
        EXPECT_EQ(lstrcmpiW(cls, L"Static"), 0);
        break;
      case ControlKind::kPicture:
        EXPECT_EQ(lstrcmpiW(cls, L"Static"), 0);
        EXPECT_EQ(style & SS_TYPEMASK, SS_OWNERDRAW);  // drawn from the picture's shapes
        break;
      case ControlKind::kTextCombo:
        EXPECT_EQ(lstrcmpiW(cls, L"ComboBox"), 0);
        EXPECT_EQ(style & 0x3, CBS_DROPDOWN);  // its text typed or picked
        break;
      case ControlKind::kCheck:
        EXPECT_EQ(lstrcmpiW(cls, L"Button"), 0);
        EXPECT_EQ(style & BS_TYPEMASK, BS_AUTOCHECKBOX);
        break;
      default:
        EXPECT_EQ(lstrcmpiW(cls, L"Button"), 0);
        break;
    }
    if (c.kind == ControlKind::kLabel) {
      EXPECT_EQ((style & WS_BORDER) != 0, c.border);
    }
    // In place: relative to the window's client area, a frame's place added for an option.
    const Control* frame = form().Find(c.frame);
    RECT r{};
    ::GetWindowRect(h, &r);
    ::MapWindowPoints(nullptr, window->hwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, Px(c.rect.left + (frame ? frame->rect.left : 0)));
    EXPECT_EQ(r.top, Px(c.rect.top + (frame ? frame->rect.top : 0)));
    EXPECT_EQ(r.right - r.left, Px(c.rect.width));
    EXPECT_EQ(r.bottom - r.top, Px(c.rect.height));
    if (c.kind == ControlKind::kImage || c.kind == ControlKind::kPicture)
      continue;  // a picture has no text
    // The font: the windows' face, Japanese, at the size and weight described.
    const forms::Font font = c.font.value_or(form().font);
    auto* handle = reinterpret_cast<HFONT>(::SendMessageW(h, WM_GETFONT, 0, 0));
    ASSERT_NE(handle, nullptr);
    LOGFONTW lf{};
    ASSERT_NE(::GetObjectW(handle, sizeof lf, &lf), 0);
    EXPECT_EQ(win32::Utf8(lf.lfFaceName), forms::kFormFontFamily);
    EXPECT_EQ(lf.lfCharSet, forms::kFormFontCharset);
    EXPECT_EQ(lf.lfHeight, -std::lround(font.points * 20 / tray.TwipsPerPixel()));
    EXPECT_EQ(lf.lfWeight, font.bold ? FW_BOLD : FW_NORMAL);
  }
}

TEST_P(EachW32Form, EveryCaptionFitsItsControlWithTheFontsInstalled) {
  HDC dc = ::GetDC(window->hwnd());
  for (const Control& c : form().controls) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> texts = test::TextsSizedFor(c);
    if (texts.empty())
      continue;
    HWND h = Of(c);
    const HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(h, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    // The face that draws it is a Japanese one: the windows' own, or what stands in for it.
    EXPECT_EQ(tm.tmCharSet, forms::kFormFontCharset);
    RECT inside{};
    ::GetClientRect(h, &inside);  // a label's inside its border
    int room = inside.right;
    if (c.kind == ControlKind::kButton)
      room -= 4 * ::GetSystemMetrics(SM_CXEDGE);  // the button's edges and its focus mark
    if (c.kind == ControlKind::kOption || c.kind == ControlKind::kCheck)
      room -= ::GetSystemMetrics(SM_CXMENUCHECK) + ::GetSystemMetrics(SM_CXEDGE);
    for (const std::string& line : texts) {
      const std::wstring w = win32::Wide(line);
      SIZE extent{};
      ::GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &extent);
      EXPECT_LE(extent.cx, room) << line;
    }
    // Lines one em apart in a label of several lines, the last one's letters below its
    // baseline too; elsewhere the one line's letters above the baseline.
    LOGFONTW lf{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(h, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    const LONG em = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    const LONG lines = static_cast<LONG>(texts.size());
    const LONG height = c.multiLine
                            ? std::min(tm.tmAscent, em - em / 8) + (lines - 1) * em + tm.tmDescent
                            : tm.tmAscent;
    EXPECT_LE(height, inside.bottom);
    ::SelectObject(dc, old);
  }
  ::ReleaseDC(window->hwnd(), dc);
}

TEST_P(EachW32Form, ColoursAreTheDescribedOnes) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  for (const Control& c : form().controls) {
    if (c.kind != ControlKind::kLabel)
      continue;
    SCOPED_TRACE(c.name);
    ::SetBkMode(dc, OPAQUE);
    const auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(window->hwnd(), WM_CTLCOLORSTATIC,
                                                               reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(Of(c))));
    // A disabled label (the away minutes' while they are off) in the colour of disabled text.
    const COLORREF text = !::IsWindowEnabled(Of(c)) ? ::GetSysColor(COLOR_GRAYTEXT)
                          : c.text.kind == forms::Colour::Kind::kRgb
                              ? RGB(c.text.red, c.text.green, c.text.blue)
                              : ::GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_EQ(::GetTextColor(dc), text);
    LOGBRUSH lb{};
    ASSERT_NE(::GetObjectW(brush, sizeof lb, &lb), 0);
    if (!c.fill) {
      EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_NULL));  // transparent
      EXPECT_EQ(::GetBkMode(dc), TRANSPARENT);
    } else {
      const COLORREF fill = c.fill->kind == forms::Colour::Kind::kRgb
                                ? RGB(c.fill->red, c.fill->green, c.fill->blue)
                                : ::GetSysColor(COLOR_BTNFACE);
      EXPECT_EQ(lb.lbColor, fill);
    }
  }
  ::DeleteDC(dc);
}

TEST_P(EachW32Form, TabGoesThroughTheControlsInTheDescribedOrder) {
  const std::vector<std::string> expected = form().FocusOrder();
  // Tab goes from one control that takes the focus to the next in the order of the
  // window's children (to the selected option of a group, which the option buttons mark
  // themselves); the arrow keys among the options of a group, which begins at its first
  // option.
  std::vector<std::string> order;
  std::vector<std::string> groups;
  for (HWND h = ::GetWindow(window->hwnd(), GW_CHILD); h != nullptr;
       h = ::GetWindow(h, GW_HWNDNEXT)) {
    const LONG_PTR style = ::GetWindowLongPtrW(h, GWL_STYLE);
    const Control& c =
        form().controls[static_cast<std::size_t>(::GetDlgCtrlID(h) - win32::kFirstControlId)];
    if (forms::TakesFocus(c))
      order.push_back(c.name);
    if ((style & WS_GROUP) != 0 && c.kind == ControlKind::kOption)
      groups.push_back(c.name);
  }
  EXPECT_EQ(order, expected);
  std::vector<std::string> firstOptions;
  std::string frame;
  for (const std::string& name : expected) {
    const Control* c = form().Find(name);
    if (c->kind == ControlKind::kOption && c->frame != frame) {
      firstOptions.push_back(name);
      frame = c->frame;
    }
  }
  EXPECT_EQ(groups, firstOptions);
}

TEST_F(Win32FormTest, TabAndTheArrowKeysMoveTheFocusAsInADialog) {
  win32::FormWindowW32& w = OpenW32(forms::FormOption::kName);
  ::SetForegroundWindow(w.hwnd());
  ::SetFocus(w.control("comdok"));
  const auto focusAfter = [&w](HWND from, bool back) {
    return ::GetNextDlgTabItem(w.hwnd(), from, back ? TRUE : FALSE);
  };
  EXPECT_EQ(focusAfter(w.control("comdok"), false), w.control("comdcancel"));
  // From the last button to the selected option of the first frame.
  EXPECT_EQ(focusAfter(w.control("cmndtojiru"), false), w.control("optnStaSute"));
  EXPECT_EQ(::GetNextDlgGroupItem(w.hwnd(), w.control("optnStaSute"), FALSE),
            w.control("optnStaAge"));
  EXPECT_EQ(::GetNextDlgGroupItem(w.hwnd(), w.control("optnStaTikai"), FALSE),
            w.control("optnStaSute"));  // round within the frame
}

TEST_P(EachW32Form, CentredByTheOuterSizeOnTheScreenOrInTheWorkArea) {
  RECT outer{};
  ::GetWindowRect(window->hwnd(), &outer);
  RECT work{};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const forms::PixelPoint at = forms::PlaceWindow(
      form().placement, {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)},
      {work.left, work.top, work.right - work.left, work.bottom - work.top},
      outer.right - outer.left, outer.bottom - outer.top, tray.TwipsPerPixel());
  EXPECT_EQ(outer.left, at.x);
  EXPECT_EQ(outer.top, at.y);
  if (form().placement == forms::Placement::kCentredOnScreen) {
    EXPECT_EQ(outer.left,
              forms::CentredOffsetPixels(::GetSystemMetrics(SM_CXSCREEN), outer.right - outer.left,
                                         tray.TwipsPerPixel()));
    EXPECT_EQ(outer.top,
              forms::CentredOffsetPixels(::GetSystemMetrics(SM_CYSCREEN), outer.bottom - outer.top,
                                         tray.TwipsPerPixel()));
  }
}

// The windows on a laptop's screen: 1366 x 768 at 96 dots per inch, and 1920 x 1080 at 144,
// each with a task bar of 48 pixels at 100 % at the bottom. Wine has no task bar, so the
// windows' frames are those Windows draws at that resolution (AdjustWindowRectExForDpi)
// around the client area the description gives, and the place the one the window takes.
TEST_P(EachW32Form, OnALaptopsScreenItLiesInTheWorkAreaOrCentredOnTheScreen) {
  struct Screen {
    forms::PixelRect screen;
    forms::PixelRect work;
    UINT dpi;
  };
  const HWND h = window->hwnd();
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(h, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(h, GWL_EXSTYLE));
  for (const Screen& s : {Screen{{0, 0, 1366, 768}, {0, 0, 1366, 720}, 96},
                          Screen{{0, 0, 1920, 1080}, {0, 0, 1920, 1008}, 144}}) {
    SCOPED_TRACE(s.dpi);
    const double tpp = 1440.0 / s.dpi;
    RECT r{0, 0, forms::TwipsToPixels(form().clientWidth, tpp),
           forms::TwipsToPixels(form().clientHeight, tpp)};
    ASSERT_TRUE(::AdjustWindowRectExForDpi(&r, style, FALSE, exStyle, s.dpi));
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const forms::PixelPoint at =
        forms::PlaceWindow(form().placement, s.screen, s.work, width, height, tpp);
    if (form().placement == forms::Placement::kCentredOnScreen) {
      EXPECT_EQ(at.x, forms::CentredOffsetPixels(s.screen.width, width, tpp));
      EXPECT_EQ(at.y, forms::CentredOffsetPixels(s.screen.height, height, tpp));
    }
    // Whole inside the work area, title bar and buttons included, and in its middle.
    EXPECT_GE(at.x, s.work.left);
    EXPECT_GE(at.y, s.work.top);
    EXPECT_LE(at.x + width, s.work.left + s.work.width) << width;
    EXPECT_LE(at.y + height, s.work.top + s.work.height) << height;
    if (form().placement == forms::Placement::kCentredInWorkArea) {
      EXPECT_LE(std::abs((at.x - s.work.left) - (s.work.left + s.work.width - at.x - width)), 1);
      EXPECT_LE(std::abs((at.y - s.work.top) - (s.work.top + s.work.height - at.y - height)), 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, EachW32Form,
                         ::testing::Values(forms::FormJoho::kName, forms::FormDays::kName,
                                           forms::FormOption::kName, forms::FormVersion::kName,
                                           "formdays+target"));

TEST_F(Win32FormTest, OptionsExcludeOneAnotherWithinTheirFrameOnly) {
  win32::FormWindowW32& w = OpenW32(forms::FormOption::kName);
  const auto checked = [&w](const char* name) {
    return ::SendMessageW(w.control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
  ASSERT_TRUE(checked("optnStaSute") && checked("optnEndSute") && checked("optnSubete"));
  ::SendMessageW(w.control("optnStaTikai"), BM_CLICK, 0, 0);
  EXPECT_TRUE(checked("optnStaTikai"));
  EXPECT_FALSE(checked("optnStaSute"));
  EXPECT_TRUE(checked("optnEndSute"));
  EXPECT_TRUE(checked("optnSubete"));
  // Cleared by the handlers (a value outside the set), a frame has none selected.
  w.SetChecked("optnSubete", false);
  EXPECT_FALSE(checked("optnSubete") || checked("optnItibu"));
}

TEST_F(Win32FormTest, ComboBoxesTakeTheirTextAndPickTheItemOfIt) {
  win32::FormWindowW32& w = OpenW32(forms::FormOption::kName);
  HWND unit = w.control("combTani");
  w.SetText("combTani", "07");
  EXPECT_EQ(w.Text("combTani"), "07");
  EXPECT_EQ(::SendMessageW(unit, CB_GETCURSEL, 0, 0), 6);
  // A text that is no item: the text as it is.
  w.SetText("combTani", "5");
  EXPECT_EQ(w.Text("combTani"), "5");
}

TEST_F(Win32FormTest, TheYearListsRunFrom1998ToThisYearAndShowThisYear) {
  for (const char* name : {forms::FormJoho::kName, forms::FormDays::kName}) {
    SCOPED_TRACE(name);
    win32::FormWindowW32& w = OpenW32(name);
    HWND years = w.control("combnen");
    ASSERT_EQ(::SendMessageW(years, CB_GETCOUNT, 0, 0), 2026 - 1998 + 1);
    for (int i = 0; i <= 2026 - 1998; ++i) {
      wchar_t item[16] = {};
      ::SendMessageW(years, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      EXPECT_EQ(win32::Utf8(item), std::to_string(1998 + i));
    }
    EXPECT_EQ(w.Text("combnen"), "2026");
  }
}

TEST_F(Win32FormTest, AButtonThatUnloadsItsWindowIsFreedOnceItsClickIsHandled) {
  win32::FormWindowW32& w = OpenW32(forms::FormVersion::kName);
  HWND about = w.hwnd();
  ::SendMessageW(w.control("cmndOk"), BM_CLICK, 0, 0);
  EXPECT_FALSE(::IsWindow(about));
  EXPECT_EQ(tray.Find(forms::FormVersion::kName), nullptr);
  // Shown again: made and loaded afresh.
  EXPECT_NE(OpenW32(forms::FormVersion::kName).hwnd(), nullptr);
}

// Presses `key` on the control that has the focus, as the keyboard would: the key's
// messages go through the program's message loop.
void PressKey(win32::TrayWindowW32& tray, WPARAM key) {
  HWND focused = ::GetFocus();
  ASSERT_NE(focused, nullptr);
  ::PostMessageW(focused, WM_KEYDOWN, key, 1);
  ::PostMessageW(focused, WM_KEYUP, key, 1 | (1U << 30) | (1U << 31));
  tray.ProcessPendingEvents();
}

TEST_F(Win32FormTest, TheAboutWindowOpensWithTheFocusOnOkAndEnterSpaceOrEscClosesIt) {
  for (const WPARAM key : {VK_RETURN, VK_SPACE, VK_ESCAPE}) {
    SCOPED_TRACE(key);
    win32::FormWindowW32& w = OpenW32(forms::FormVersion::kName);
    tray.ProcessPendingEvents();
    ASSERT_EQ(::GetFocus(), w.control("cmndOk"));
    PressKey(tray, key);
    EXPECT_EQ(tray.Find(forms::FormVersion::kName), nullptr);
  }
  // Keys that are no command of it leave it open.
  win32::FormWindowW32& w = OpenW32(forms::FormVersion::kName);
  tray.ProcessPendingEvents();
  PressKey(tray, 'A');
  EXPECT_EQ(tray.Find(forms::FormVersion::kName), &w);
}

TEST_F(Win32FormTest, TheOptionsDialogOpensWithTheFocusOnTheUnitBox) {
  win32::FormWindowW32& w = OpenW32(forms::FormOption::kName);
  tray.ProcessPendingEvents();
  HWND focused = ::GetFocus();
  EXPECT_TRUE(focused == w.control("combTani") || ::IsChild(w.control("combTani"), focused));
}

// Gives the window `w` the keyboard focus at its control `name` (the edit field of a combo
// box), as a click on it would.
void FocusOn(win32::TrayWindowW32& tray, win32::FormWindowW32& w, const char* name) {
  ::SetForegroundWindow(w.hwnd());
  ::SetActiveWindow(w.hwnd());
  tray.ProcessPendingEvents();
  ::SetFocus(w.control(name));
  tray.ProcessPendingEvents();
}

TEST_F(Win32FormTest, EscPressesCancelOrClosesTheWindowAsItsCloseButton) {
  for (const char* name :
       {forms::FormOption::kName, forms::FormJoho::kName, forms::FormDays::kName}) {
    SCOPED_TRACE(name);
    WriteSettings("15,1,1,1");
    const std::string settings = test::ReadBytes(SettingsPath());
    win32::FormWindowW32& w = OpenW32(name);
    w.SetText(forms::FormOption::kName == std::string_view(name) ? "combTani" : "combnen", "7");
    FocusOn(tray, w, forms::FormOption::kName == std::string_view(name) ? "comdok" : "comdHyoji");
    PressKey(tray, VK_ESCAPE);
    EXPECT_EQ(tray.Find(name), nullptr);
    EXPECT_EQ(test::ReadBytes(SettingsPath()), settings);  // nothing saved
  }
}

TEST_F(Win32FormTest, EnterInTheYearOrMonthBoxPressesRedisplay) {
  for (const char* name : {forms::FormJoho::kName, forms::FormDays::kName}) {
    for (const char* box : {"combnen", "combtuki"}) {
      SCOPED_TRACE(std::string(name) + " " + box);
      win32::FormWindowW32& w = OpenW32(name);
      boxes.asked.clear();
      // A month without a log: 再表示 asks the box that says so.
      w.SetText("combnen", "1999");
      FocusOn(tray, w, box);
      PressKey(tray, VK_RETURN);
      ASSERT_EQ(boxes.asked.size(), 1u);
      EXPECT_EQ(boxes.asked[0], forms::NoDataMessage());
      w.Unload();
      tray.ProcessPendingEvents();
    }
  }
}

TEST_F(Win32FormTest, TabIntoABoxSelectsItsTextSoThatTypingReplacesIt) {
  struct Case {
    const char* form;
    const char* from;  // the tab stop before the box
    const char* box;
    const wchar_t* typed;
  };
  for (const Case c : {Case{forms::FormOption::kName, "chekTarget", "combTani", L"45"},
                       Case{forms::FormJoho::kName, "comdtojiru", "combnen", L"2024"},
                       Case{forms::FormDays::kName, "comdtojiru", "combnen", L"2024"}}) {
    SCOPED_TRACE(c.form);
    win32::FormWindowW32& w = OpenW32(c.form);
    FocusOn(tray, w, c.from);
    PressKey(tray, VK_TAB);
    HWND edit = ::GetFocus();
    ASSERT_TRUE(::IsChild(w.control(c.box), edit));
    for (const wchar_t* ch = c.typed; *ch != 0; ++ch)
      ::PostMessageW(edit, WM_CHAR, *ch, 1);
    tray.ProcessPendingEvents();
    EXPECT_EQ(w.Text(c.box), win32::Utf8(c.typed));
    w.Unload();
    tray.ProcessPendingEvents();
  }
}

TEST_F(Win32FormTest, TheAwayMinutesLabelsAreDrawnDisabledWhileTheirBoxIs) {
  win32::FormWindowW32& w = OpenW32(forms::FormOption::kName);
  HDC dc = ::CreateCompatibleDC(nullptr);
  const auto textColour = [&](const char* label) {
    ::SendMessageW(w.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(w.control(label)));
    return ::GetTextColor(dc);
  };
  ASSERT_FALSE(w.IsChecked("chekAway"));
  for (const char* label : {"lablAway", "lablAwayFun"}) {
    EXPECT_FALSE(::IsWindowEnabled(w.control(label))) << label;
    EXPECT_EQ(textColour(label), ::GetSysColor(COLOR_GRAYTEXT)) << label;
  }
  ::SendMessageW(w.control("chekAway"), BM_CLICK, 0, 0);
  for (const char* label : {"lablAway", "lablAwayFun"}) {
    EXPECT_TRUE(::IsWindowEnabled(w.control(label))) << label;
    EXPECT_EQ(textColour(label), ::GetSysColor(COLOR_WINDOWTEXT)) << label;
  }
  ::DeleteDC(dc);
}

TEST_F(Win32FormTest, TheArrowKeysSelectTheOptionTheyMoveToWithinItsFrame) {
  win32::FormWindowW32& w = OpenW32(forms::FormOption::kName);
  tray.ProcessPendingEvents();
  ::SetFocus(w.control("optnStaSute"));
  struct Step {
    WPARAM key;
    const char* selected;
  };
  for (const Step step : {Step{VK_RIGHT, "optnStaAge"}, Step{VK_DOWN, "optnStaTikai"},
                          Step{VK_DOWN, "optnStaSute"},  // round within the frame
                          Step{VK_UP, "optnStaTikai"}, Step{VK_LEFT, "optnStaAge"}}) {
    SCOPED_TRACE(step.selected);
    PressKey(tray, step.key);
    EXPECT_EQ(::GetFocus(), w.control(step.selected));
    for (const char* o : {"optnStaSute", "optnStaAge", "optnStaTikai"})
      EXPECT_EQ(w.IsChecked(o), std::string_view(o) == step.selected) << o;
    // The other frames keep theirs.
    EXPECT_TRUE(w.IsChecked("optnEndSute") && w.IsChecked("optnSubete"));
  }
}

TEST_F(Win32FormTest, TabReachesAFrameWithNoOptionSelectedAtItsFirstOption) {
  WriteSettings("5,0,7,9");  // no rounding or display mode of those the frames offer
  win32::FormWindowW32& w = OpenW32(forms::FormOption::kName);
  tray.ProcessPendingEvents();
  ASSERT_FALSE(w.IsChecked("optnStaSute") || w.IsChecked("optnEndSute") ||
               w.IsChecked("optnSubete"));
  ::SetFocus(w.control("cmndtojiru"));
  // Then the program's own settings; the away and idle minutes, the target and the working
  // days are disabled while their check boxes are off, and passed over.
  for (const char* stop : {"optnStaSute", "optnEndSute", "optnSubete", "chekSleep", "chekAway",
                           "chekIdle", "chekTarget", "combTani"}) {
    PressKey(tray, VK_TAB);
    EXPECT_EQ(::GetFocus() == w.control(stop) || ::IsChild(w.control(stop), ::GetFocus()), true)
        << stop;
  }
  // An option chosen by the arrow keys takes the frame's stop from the first.
  ::SetFocus(w.control("optnEndSute"));
  PressKey(tray, VK_RIGHT);
  ASSERT_TRUE(w.IsChecked("optnEndAge"));
  EXPECT_EQ(::GetNextDlgTabItem(w.hwnd(), w.control("optnStaSute"), FALSE),
            w.control("optnEndAge"));
}

TEST_F(Win32FormTest, AWindowAboveTheReportStaysOnTopNoLongerOnceTheReportCloses) {
  for (const char* name : {forms::FormOption::kName, forms::FormVersion::kName}) {
    SCOPED_TRACE(name);
    const auto onTop = [](HWND h) {
      return (::GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    };
    win32::FormWindowW32& report = OpenW32(forms::FormJoho::kName);
    ASSERT_TRUE(onTop(report.hwnd()));
    win32::FormWindowW32& w = OpenW32(name);
    EXPECT_TRUE(onTop(w.hwnd()));
    report.Unload();
    tray.ProcessPendingEvents();
    ASSERT_EQ(tray.Find(forms::FormJoho::kName), nullptr);
    EXPECT_FALSE(onTop(w.hwnd()));
    EXPECT_TRUE(::IsWindowVisible(w.hwnd()));
    // Opened without the report: not on top.
    w.Unload();
    tray.ProcessPendingEvents();
    EXPECT_FALSE(onTop(OpenW32(name).hwnd()));
    tray.Find(name)->Unload();
    tray.ProcessPendingEvents();
  }
}

TEST_F(Win32FormTest, AWindowOfTheProgramsOwnDesignIsCentredInTheWorkArea) {
  // A task bar of 100 pixels at the top of the screen, as the system would tell it.
  RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  RECT work = screen;
  work.top += 100;
  ASSERT_TRUE(::SystemParametersInfoW(SPI_SETWORKAREA, 0, &work, 0));
  RECT told{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &told, 0);
  ASSERT_TRUE(::EqualRect(&told, &work));
  const auto top = [this](const char* name) {
    RECT outer{};
    ::GetWindowRect(OpenW32(name).hwnd(), &outer);
    return std::pair{outer.top, outer.bottom};
  };
  const auto [daysTop, daysBottom] = top(forms::FormDays::kName);
  const auto [reportTop, reportBottom] = top(forms::FormJoho::kName);
  ::SystemParametersInfoW(SPI_SETWORKAREA, 0, &screen, 0);
  EXPECT_LE(std::abs((daysTop - work.top) - (work.bottom - daysBottom)), 1);
  // The report, as first made, on the whole screen.
  EXPECT_LE(std::abs(reportTop - (screen.bottom - reportBottom)), 1);
}

// A frame of three options with none selected, between two buttons: its options are made
// as tab stops, and none has been selected or cleared (which Wine's option buttons answer
// by setting or taking their own tab stop).
forms::FormDescription FrameBetweenButtons() {
  forms::FormDescription f;
  f.name = "formframe";
  f.caption = "frame";
  f.clientWidth = 3000;
  f.clientHeight = 1500;
  f.controls = {
      forms::Button("before", {120, 120, 1095, 375}, "before"),
      forms::Frame("fram", {120, 600, 2700, 615}),
      forms::Option("fram", "optnA", {120, 240, 600, 255}, "A"),
      forms::Option("fram", "optnB", {840, 240, 600, 255}, "B"),
      forms::Option("fram", "optnC", {1560, 240, 600, 255}, "C"),
      forms::Button("after", {1320, 120, 1095, 375}, "after"),
  };
  f.tabOrder = {"before", "optnA", "optnB", "optnC", "after"};
  return f;
}

TEST_F(Win32FormTest, TabStopsOnceInAFrameWhoseOptionsWereNeverSelected) {
  const forms::FormDescription description = FrameBetweenButtons();
  win32::FormWindowW32 w(description, tray);
  ::ShowWindow(w.hwnd(), SW_SHOW);
  std::vector<HWND> stops;
  HWND h = w.control("before");
  do {
    stops.push_back(h);
    h = ::GetNextDlgTabItem(w.hwnd(), h, FALSE);
  } while (h != nullptr && h != w.control("before") && stops.size() < 10);
  const std::vector<HWND> expected = {w.control("before"), w.control("optnA"), w.control("after")};
  EXPECT_EQ(stops, expected);
}

// What a message box answers whose window goes before it is answered, as it does when the
// program ends while the box is open: the answer that changes nothing.
HWND boxOwner = nullptr;
void CALLBACK DestroyBoxOwner(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  ::DestroyWindow(boxOwner);
}

TEST_F(Win32FormTest, ABoxWhoseWindowGoesUnansweredAnswersWhatChangesNothing) {
  tray.setMessageBox({});  // the system's own boxes
  struct Case {
    forms::BoxRequest request;
    forms::BoxAnswer answer;
  };
  // A Yes/No box answers No: the unreadable settings are not replaced.
  for (const Case& c : {Case{forms::ReplaceUnreadableQuestion(), forms::BoxAnswer::kNo},
                        Case{forms::ShutDownQuestion(), forms::BoxAnswer::kCancel},
                        Case{forms::UnitRefusedMessage(), forms::BoxAnswer::kOk}}) {
    SCOPED_TRACE(c.request.prompt);
    boxOwner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 100, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(boxOwner, nullptr);
    ::SetTimer(nullptr, 0, 300, &DestroyBoxOwner);
    EXPECT_EQ(tray.ShowBox(boxOwner, c.request), c.answer);
    EXPECT_FALSE(::IsWindow(boxOwner));
  }
}

// The program's boxes as MessageBoxW gets them: buttons, icon and default button.
TEST(Win32Boxes, RequestsBecomeTheFlagsOfTheSystemsBox) {
  struct Case {
    forms::BoxRequest request;
    UINT flags;
  };
  const Case cases[] = {
      {forms::ShutDownQuestion(), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3},
      {forms::ReplaceUnreadableQuestion(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2},
      {forms::NoDataMessage(), MB_OK | MB_ICONQUESTION | MB_DEFBUTTON3},
      {forms::UnitRefusedMessage(), MB_OK | MB_ICONWARNING},
      {forms::CannotStartMessage(forms::NoLockReason("why")), MB_OK | MB_ICONERROR},
      {{"x", forms::BoxButtons::kOk, forms::BoxIcon::kInformation}, MB_OK | MB_ICONINFORMATION},
      {{"x", forms::BoxButtons::kYesNo}, MB_YESNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.prompt);
    EXPECT_EQ(win32::MessageBoxFlags(c.request), c.flags);
  }
}

TEST(Win32Boxes, TheButtonPressedIsTheAnswer) {
  using forms::BoxAnswer;
  using forms::BoxButtons;
  struct Case {
    int id;
    BoxButtons buttons;
    BoxAnswer answer;
  };
  for (const Case c : {Case{IDYES, BoxButtons::kYesNoCancel, BoxAnswer::kYes},
                       Case{IDNO, BoxButtons::kYesNo, BoxAnswer::kNo},
                       Case{IDCANCEL, BoxButtons::kYesNoCancel, BoxAnswer::kCancel},
                       Case{IDOK, BoxButtons::kOk, BoxAnswer::kOk},
                       // 0: gone unanswered, what changes nothing.
                       Case{0, BoxButtons::kYesNo, BoxAnswer::kNo},
                       Case{0, BoxButtons::kYesNoCancel, BoxAnswer::kCancel},
                       Case{0, BoxButtons::kOk, BoxAnswer::kOk}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(win32::MessageBoxAnswer(c.id, c.buttons), c.answer);
  }
}

TEST(TrayMenu, ThePopUpMenuHasTheItemsOfTheTree) {
  const forms::MenuDescription& tree = forms::TrayMenu();
  HMENU menu = win32::MakePopupMenu(tree);
  ASSERT_EQ(::GetMenuItemCount(menu), static_cast<int>(tree.items.size()));
  for (std::size_t i = 0; i < tree.items.size(); ++i) {
    SCOPED_TRACE(tree.items[i].name);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID;
    ASSERT_TRUE(::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info));
    EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, tree.items[i].separator());
    if (!tree.items[i].separator()) {
      EXPECT_EQ(info.wID, i + 1);
      wchar_t text[64] = {};
      ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
      EXPECT_EQ(win32::Utf8(text), tree.items[i].caption);
    }
  }
  ::DestroyMenu(menu);
}

TEST_F(Win32FormTest, TheTrayWindowIsHiddenAndTitledAsTheSingleInstanceKey) {
  HWND h = tray.hwnd();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(::FindWindowW(nullptr, L"forminitform"), h);
  EXPECT_FALSE(::IsWindowVisible(h));
  EXPECT_FALSE(tray.addedIcon());
  tray.form().FormLoad();
  EXPECT_FALSE(::IsWindowVisible(h));
  // The icon the shell was given: this window's, id 1, the program's icon with its tip,
  // reporting the mouse with WM_MOUSEMOVE.
  ASSERT_TRUE(tray.addedIcon());
  const NOTIFYICONDATAW& r = *tray.addedIcon();
  EXPECT_EQ(r.cbSize, static_cast<DWORD>(NOTIFYICONDATAW_V1_SIZE));
  EXPECT_EQ(r.hWnd, h);
  EXPECT_EQ(r.uID, 1u);
  EXPECT_EQ(r.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(r.uCallbackMessage, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(r.hIcon, tray.ProgramIcon());
  EXPECT_EQ(win32::Utf8(r.szTip), "Hakarin");
  EXPECT_NE(tray.ProgramIcon(), nullptr);
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(tray.ProgramIcon(), &info));
  BITMAP mask{};
  ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof mask, &mask);
  EXPECT_EQ(mask.bmWidth, 32);  // the 32 x 32 picture
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
}

// The tip as the first version of the record holds it: 63 UTF-16 units and a NUL.
TEST(TrayIconData, TheTipIsCutToTheFieldAndEndsInANul) {
  struct Case {
    std::string tip;
    std::wstring held;
  };
  const Case cases[] = {
      {"Hakarin", L"Hakarin"},
      {std::string(100, 'x'), std::wstring(63, L'x')},
      {std::string(63, 'y'), std::wstring(63, L'y')},
      {"時間", L"時間"},  // a unit each
      {"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    const NOTIFYICONDATAW nid = win32::TrayIconData(nullptr, nullptr, c.tip);
    EXPECT_EQ(std::wstring(nid.szTip), c.held);
    EXPECT_EQ(nid.szTip[63], L'\0');
  }
}

// The shell's callback carries the mouse message in lParam: a left double-click opens the
// report, every other message but the right button's press (the menu, which the program's
// own tests pop up) does nothing.
TEST(TrayIconEventOf, TheMouseMessagesTheTrayWindowActsOn) {
  struct Case {
    UINT message;
    std::optional<forms::TrayIconEvent> event;
  };
  for (const Case c :
       {Case{WM_LBUTTONDBLCLK, forms::TrayIconEvent::kDoubleClicked},
        Case{WM_RBUTTONDOWN, forms::TrayIconEvent::kMenuAsked}, Case{WM_MOUSEMOVE, std::nullopt},
        Case{WM_LBUTTONDOWN, std::nullopt}, Case{WM_LBUTTONUP, std::nullopt},
        Case{WM_RBUTTONUP, std::nullopt}, Case{WM_RBUTTONDBLCLK, std::nullopt},
        Case{WM_MBUTTONUP, std::nullopt}, Case{0, std::nullopt}}) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(win32::TrayIconEventOf(c.message), c.event);
  }
}

TEST_F(Win32FormTest, TheIconsDoubleClickOpensTheReportAndOtherMouseMessagesNothing) {
  tray.form().FormLoad();
  for (const UINT other : {WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_RBUTTONUP}) {
    SCOPED_TRACE(other);
    ::SendMessageW(tray.hwnd(), win32::kIconCallbackMessage, 0, static_cast<LPARAM>(other));
    EXPECT_EQ(tray.Find(forms::FormJoho::kName), nullptr);
  }
  ::SendMessageW(tray.hwnd(), win32::kIconCallbackMessage, 0,
                 static_cast<LPARAM>(WM_LBUTTONDBLCLK));
  win32::FormWindowW32* report = tray.Find(forms::FormJoho::kName);
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(::IsWindowVisible(report->hwnd()));
  EXPECT_TRUE(boxes.asked.empty());
}

}  // namespace
}  // namespace hakarin
