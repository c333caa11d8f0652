// One window of the program, described once for every toolkit: its caption, client size
// and style, its font, and its controls, each with its kind, name, the frame that holds
// it, its rectangle in twips (1/1440 inch), caption, font, alignment, colours and border;
// the tab order; and where controls are laid out to overlap. The toolkit back ends (qt/,
// win32/) make their windows from it, and the event handlers know the controls by the
// names given here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/geometry.h"

namespace hakarin::forms {

// A rectangle in twips: left and top relative to the client area of the window, or of the
// frame that holds the control.
struct TwipsRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int right() const { return left + width; }
  int bottom() const { return top + height; }
  friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

enum class ControlKind {
  kLabel,
  kButton,     // a command button
  kTextCombo,  // a combo box whose text is typed or picked from its list
  kFrame,      // a frame without caption around option buttons
  kOption,     // an option button; those of one frame exclude one another
  kImage,      // the program icon at its natural size
  kPicture,    // a drawing of shapes (the month's picture), scaled to fit
  kCheck,      // a check box with its caption on the right
};

// "ＭＳ Ｐゴシック" with the Japanese character set, at `points`, bold (weight 700) or not.
struct Font {
  double points = 9;
  bool bold = false;
  friend bool operator==(const Font&, const Font&) = default;
};

struct Colour {
  enum class Kind { kRgb, kWindowText, kButtonFace };
  Kind kind = Kind::kWindowText;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  static constexpr Colour Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {Kind::kRgb, r, g, b};
  }
  // The system's colours for window text and for the face of buttons (and dialogs).
  static constexpr Colour WindowText() { return {Kind::kWindowText, 0, 0, 0}; }
  static constexpr Colour ButtonFace() { return {Kind::kButtonFace, 0, 0, 0}; }
  friend bool operator==(const Colour&, const Colour&) = default;
};

enum class Align {
  kTopLeft,
  kTopCentre,     // each line centred, from the top
  kMiddleCentre,  // one line, centred both ways
};

struct Control;
// Whether a control takes the focus: command buttons, combo boxes, option buttons and
// check boxes do; labels, frames and pictures do not.
bool TakesFocus(const Control& c);

struct Control {
  ControlKind kind = ControlKind::kLabel;
  std::string name;
  std::string frame;  // the frame that holds it; empty: the window
  TwipsRect rect;
  std::string caption;
  std::optional<Font> font;  // none: the window's font
  Align align = Align::kTopLeft;
  Colour text = Colour::WindowText();
  std::optional<Colour> fill;  // behind the text; none: transparent
  bool border = false;         // a single-line border
  bool multiLine = false;      // its text holds lines broken by carriage returns
};

// Every window has a fixed single border (not resizable) and no minimise or maximise
// button.
struct WindowStyle {
  bool closeBox = true;  // a control box with the close box; without, a title bar alone
  bool taskBar = false;  // a button of its own in the task bar
  bool topmost = false;  // stays above the other windows
};

// Controls laid out so that their edges meet in one band, as the cells of a grid share
// their borders: any two of `controls` may overlap, by no more than `twips` (the thinner
// extent of their common rectangle).
struct SharedEdges {
  std::vector<std::string> controls;
  int twips = 0;
};

// A control that reaches past the edge of its window or frame by no more than `twips`.
struct Overhang {
  std::string control;
  int twips = 0;
};

struct FormDescription {
  std::string name;
  std::string caption;
  int clientWidth = 0;  // twips
  int clientHeight = 0;
  WindowStyle style;
  // Where it goes when it loads (the handlers' Centre).
  Placement placement = Placement::kCentredOnScreen;
  Font font;                         // the window's font
  std::optional<Colour> background;  // none: the toolkit's colour of windows
  // In the order they are made; a frame comes before the option buttons it holds.
  std::vector<Control> controls;
  // The controls that take the focus, in tab order; empty: the order they are made in.
  std::vector<std::string> tabOrder;
  // The command button that Esc clicks; empty: Esc does nothing.
  std::string cancelButton;
  // Boxes in which Enter clicks a command button: Enter in `controls` clicks `button`.
  struct EnterPresses {
    std::vector<std::string> controls;
    std::string button;
  };
  std::vector<EnterPresses> enterPresses;
  std::vector<SharedEdges> sharedEdges;
  std::vector<Overhang> overhangs;

  // The control named `name`, or nullptr.
  const Control* Find(std::string_view name) const;
  // The controls that take the focus in the order Tab goes through them: `tabOrder`, or
  // where it is empty the order they are made in.
  std::vector<std::string> FocusOrder() const;
  // Where Tab stops, in FocusOrder(): every control but the option buttons, and of the
  // options of each frame one, the one `selected` says is selected, or the frame's first
  // where none is (a frame with none selected is still reached). The arrow keys go from
  // that one to the others of its frame.
  std::vector<std::string> TabStops(const std::function<bool(std::string_view)>& selected) const;
  // The option the arrow keys go to from the option `name`: the next of its frame's options
  // in FocusOrder() (the one before when `back`), round from the last to the first; empty
  // when `name` is no option.
  std::string NextOptionOfFrame(std::string_view name, bool back) const;
  // The index of the control named `name` in `controls`, or -1.
  int IndexOf(std::string_view name) const;
  // The command button Enter clicks in the control `name`: the one `enterPresses` gives
  // for it; empty for none.
  std::string EnterButtonOf(std::string_view name) const;
  // Whether the window, its client area and the largest frame (kFrameTopTwips,
  // kFrameEdgeTwips) in whole pixels at `dotsPerInch`, fits a work area of `width` x
  // `height` pixels.
  bool FitsWorkArea(int width, int height, int dotsPerInch) const;
};

}  // namespace hakarin::forms
