#include "win32/form_window.h"

#include <algorithm>
#include <cstdlib>

#include "core/notice.h"
#include "forms/geometry.h"
#include "win32/text.h"
#include "win32/window_proc.h"

namespace hakarin::win32 {
namespace {

int Px(double twips, double twipsPerPixel) {
  return forms::TwipsToPixels(twips, twipsPerPixel);
}

COLORREF ColourOf(const forms::Colour& c) {
  switch (c.kind) {
    case forms::Colour::Kind::kWindowText:
      return ::GetSysColor(COLOR_WINDOWTEXT);
    case forms::Colour::Kind::kButtonFace:
      return ::GetSysColor(COLOR_BTNFACE);
    case forms::Colour::Kind::kRgb:
      break;
  }
  return RGB(c.red, c.green, c.blue);
}

DWORD ControlStyle(const forms::Control& c) {
  // Every control but an option button begins a group of its own, so that the arrow keys
  // go from one option to the next of its frame and no further.
  DWORD style = WS_CHILD | WS_VISIBLE | (c.kind == forms::ControlKind::kOption ? 0 : WS_GROUP);
  switch (c.kind) {
    case forms::ControlKind::kLabel:
      if (c.multiLine) {
        // Drawn by the window: one line every em of its font (see DrawLines).
        style |= SS_OWNERDRAW;
      } else {
        style |= SS_NOPREFIX | (c.align == forms::Align::kTopLeft ? SS_LEFT : SS_CENTER);
      }
      if (c.align == forms::Align::kMiddleCentre)
        style |= SS_CENTERIMAGE;  // one line, in the middle
      if (c.border)
        style |= WS_BORDER;
      break;
    case forms::ControlKind::kButton:
      style |= BS_PUSHBUTTON | WS_TABSTOP;
      break;
    case forms::ControlKind::kTextCombo:
      style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
      break;
    case forms::ControlKind::kFrame:
      style |= BS_GROUPBOX;
      break;
    case forms::ControlKind::kOption:
      // Selected when clicked, and when the arrow keys move to it, among the options of its
      // group (its frame: see OrderForTabbing); the window keeps the frames apart too.
      style |= BS_AUTORADIOBUTTON | WS_TABSTOP;
      break;
    case forms::ControlKind::kCheck:
      // Checked and cleared by the control itself at each click.
      style |= BS_AUTOCHECKBOX | WS_TABSTOP;
      break;
    case forms::ControlKind::kImage:
      style |= SS_ICON;
      break;
    case forms::ControlKind::kPicture:
      style |= SS_OWNERDRAW;  // drawn by the window from its shapes (DrawPicture)
      break;
  }
  return style;
}

const wchar_t* ControlClass(forms::ControlKind kind) {
  switch (kind) {
    case forms::ControlKind::kButton:
    case forms::ControlKind::kFrame:
    case forms::ControlKind::kOption:
    case forms::ControlKind::kCheck:
      return L"BUTTON";
    case forms::ControlKind::kTextCombo:
      return L"COMBOBOX";
    case forms::ControlKind::kLabel:
    case forms::ControlKind::kImage:
    case forms::ControlKind::kPicture:
      break;
  }
  return L"STATIC";
}

std::wstring WindowText(HWND hwnd) {
  const int n = ::GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = ::GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

// The rows a drop-down list shows below its box.
constexpr int kListRows = 12;

// Makes the box of a combo box (without its list) `height` pixels high: its field is what
// is left once the box's edges are taken off, as the system draws them.
void FitComboBox(HWND combo, int height) {
  LRESULT field = ::SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  if (field == CB_ERR)
    return;
  // Corrected by what the box grew or shrank, since a system may add to the field asked.
  for (int tries = 0; tries < 4; ++tries) {
    RECT r{};
    ::GetWindowRect(combo, &r);
    const int off = height - (r.bottom - r.top);
    if (off == 0 || field + off <= 0)
      return;
    field += off;
    ::SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
  }
}

// Draws the text of a label of several lines the way the windows were designed: one line
// every em of its font, whatever face stands in for the designed one. A face with more
// room above or below its letters than "ＭＳ Ｐゴシック" would otherwise push the last lines
// of a text sized for that face out of its label.
void DrawLines(const DRAWITEMSTRUCT& item, const forms::Control& c, COLORREF text, HBRUSH fill) {
  HDC dc = item.hDC;
  const RECT area = item.rcItem;
  ::FillRect(dc, &area, fill);
  auto* font = reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
  const HGDIOBJ old = ::SelectObject(dc, font);
  LOGFONTW lf{};
  ::GetObjectW(font, sizeof lf, &lf);
  TEXTMETRICW tm{};
  ::GetTextMetricsW(dc, &tm);
  const int pitch = std::max(1, static_cast<int>(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight));
  // The first baseline where a line of the designed face has it: its ascent, taken as the
  // larger part of the em.
  int baseline = area.top + std::min(static_cast<int>(tm.tmAscent), pitch - pitch / 8);
  const bool centred = c.align != forms::Align::kTopLeft;
  ::SetTextAlign(dc, TA_BASELINE | (centred ? TA_CENTER : TA_LEFT));
  ::SetTextColor(dc, text);
  ::SetBkMode(dc, TRANSPARENT);
  const int x = centred ? (area.left + area.right) / 2 : area.left;
  const std::wstring all = WindowText(item.hwndItem);
  for (std::size_t begin = 0; begin <= all.size();) {
    std::size_t end = all.find(L"\r\n", begin);
    if (end == std::wstring::npos)
      end = all.size();
    ::TextOutW(dc, x, baseline, all.data() + begin, static_cast<int>(end - begin));
    baseline += pitch;
    begin = end + 2;
  }
  ::SelectObject(dc, old);
}

COLORREF GdiColour(const Rgb& c) {
  return RGB(c.red, c.green, c.blue);
}

// Draws the shapes of a picture `width` x `height` pixels into the control's area, scaled
// to fit it with its proportions kept, as they are: the same shapes the SVG document and
// the Qt window draw.
void DrawPicture(const DRAWITEMSTRUCT& item, const std::vector<PictureShape>& shapes, double width,
                 double height) {
  HDC dc = item.hDC;
  const RECT area = item.rcItem;
  ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
  if (shapes.empty() || width <= 0 || height <= 0)
    return;
  const double scale =
      std::min((area.right - area.left) / width, (area.bottom - area.top) / height);
  const auto X = [&](double v) { return area.left + static_cast<int>(v * scale + 0.5); };
  const auto Y = [&](double v) { return area.top + static_cast<int>(v * scale + 0.5); };
  const int saved = ::SaveDC(dc);
  ::SetBkMode(dc, TRANSPARENT);
  for (const PictureShape& s : shapes) {
    const ShapePaint paint = PaintOf(s.style);
    HBRUSH brush = paint.fill ? ::CreateSolidBrush(GdiColour(*paint.fill))
                              : static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    HPEN pen =
        paint.stroke
            ? ::CreatePen(PS_SOLID, std::max(1, static_cast<int>(paint.strokeWidth * scale + 0.5)),
                          GdiColour(*paint.stroke))
            : static_cast<HPEN>(::GetStockObject(NULL_PEN));
    switch (s.kind) {
      case ShapeKind::kBackground: {
        const RECT r{area.left, area.top, X(width), Y(height)};
        ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        break;
      }
      case ShapeKind::kRect: {
        // At least a pixel wide, so a period of no length still shows.
        const RECT r{X(s.x), Y(s.y), std::max(X(s.x + s.width), X(s.x) + 1), Y(s.y + s.height)};
        ::FillRect(dc, &r, brush);
        break;
      }
      case ShapeKind::kLine:
        ::SelectObject(dc, pen);
        ::MoveToEx(dc, X(s.x), Y(s.y), nullptr);
        ::LineTo(dc, X(s.x2), Y(s.y2));
        break;
      case ShapeKind::kCircle:
        ::SelectObject(dc, pen);
        ::SelectObject(dc, brush);
        ::Ellipse(dc, X(s.x - s.radius), Y(s.y - s.radius), X(s.x + s.radius) + 1,
                  Y(s.y + s.radius) + 1);
        break;
      case ShapeKind::kMark: {
        const POINT points[] = {
            {X(s.x), Y(s.y)}, {X(s.x - 5), Y(s.y - 5)}, {X(s.x + 5), Y(s.y - 5)}};
        ::SelectObject(dc, static_cast<HPEN>(::GetStockObject(NULL_PEN)));
        ::SelectObject(dc, brush);
        ::Polygon(dc, points, 3);
        break;
      }
      case ShapeKind::kText: {
        HFONT font =
            ::CreateFontW(-std::max(1, static_cast<int>(paint.fontPixels * scale + 0.5)), 0, 0, 0,
                          paint.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック");
        const HGDIOBJ old = ::SelectObject(dc, font);
        const UINT anchor = paint.anchor == TextAnchor::kMiddle ? TA_CENTER
                            : paint.anchor == TextAnchor::kEnd  ? TA_RIGHT
                                                                : TA_LEFT;
        ::SetTextAlign(dc, TA_BASELINE | anchor);
        ::SetTextColor(dc, GdiColour(paint.fill.value_or(Rgb{})));
        const std::wstring text = Wide(s.text);
        ::TextOutW(dc, X(s.x), Y(s.y), text.c_str(), static_cast<int>(text.size()));
        ::SelectObject(dc, old);
        ::DeleteObject(font);
        break;
      }
      case ShapeKind::kPeriodBegin:  // the row's cells: a tooltip in SVG, nothing drawn
      case ShapeKind::kPeriodEnd:
        break;
    }
    ::RestoreDC(dc, saved);
    ::SaveDC(dc);
    if (paint.fill)
      ::DeleteObject(brush);
    if (paint.stroke)
      ::DeleteObject(pen);
  }
  ::RestoreDC(dc, saved);
}

}  // namespace

void FormWindowW32::RegisterWindowClass(HINSTANCE instance, HICON icon) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &WindowProcOf<FormWindowW32>;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // The face colour of buttons and dialogs behind the controls.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kFormClass;
  ::RegisterClassExW(&wc);
}

FormWindowW32::FormWindowW32(const forms::FormDescription& description, FormHost& host)
    : description_(description), host_(host) {
  const forms::WindowStyle& s = description.style;
  // A fixed single border with a title, a close box only where the style has one, no
  // minimise or maximise button.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | (s.closeBox ? WS_SYSMENU : 0);
  const DWORD exStyle = WS_EX_CONTROLPARENT | (s.taskBar ? WS_EX_APPWINDOW : 0);
  const double tpp = host.TwipsPerPixel();
  RECT outer{0, 0, Px(description.clientWidth, tpp), Px(description.clientHeight, tpp)};
  ::AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  hwnd_ = ::CreateWindowExW(exStyle, kFormClass, Wide(description.caption).c_str(), style,
                            CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                            outer.bottom - outer.top, s.taskBar ? nullptr : host.Owner(), nullptr,
                            ::GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr)
    return;
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(host.Font(description.font)), FALSE);
  MakeControls();
  OrderForTabbing();
}

FormWindowW32::~FormWindowW32() {
  if (hwnd_ != nullptr) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
}

void FormWindowW32::MakeControls() {
  const double tpp = host_.TwipsPerPixel();
  controls_.reserve(description_.controls.size());
  for (std::size_t i = 0; i < description_.controls.size(); ++i) {
    const forms::Control& c = description_.controls[i];
    // An option lies in its frame: the frame's place is added to its own.
    int left = c.rect.left;
    int top = c.rect.top;
    if (const forms::Control* frame = description_.Find(c.frame)) {
      left += frame->rect.left;
      top += frame->rect.top;
    }
    int height = Px(c.rect.height, tpp);
    if (c.kind == forms::ControlKind::kTextCombo)
      height *= kListRows;  // the box and its list below it
    const std::wstring caption =
        c.kind == forms::ControlKind::kLabel
            ? Wide(c.multiLine ? forms::WithLineBreaks(c.caption, "\r\n") : c.caption)
            : Wide(c.caption);
    HWND h = ::CreateWindowExW(c.kind == forms::ControlKind::kFrame ? WS_EX_TRANSPARENT : 0,
                               ControlClass(c.kind), caption.c_str(), ControlStyle(c),
                               Px(left, tpp), Px(top, tpp), Px(c.rect.width, tpp), height, hwnd_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)),
                               ::GetModuleHandleW(nullptr), nullptr);
    const forms::Font font = c.font.value_or(description_.font);
    ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(host_.Font(font)), FALSE);
    if (c.kind == forms::ControlKind::kImage)
      ::SendMessageW(h, STM_SETICON, reinterpret_cast<WPARAM>(host_.ProgramIcon()), 0);
    if (c.kind == forms::ControlKind::kTextCombo)
      FitComboBox(h, Px(c.rect.height, tpp));
    byName_.emplace(c.name, controls_.size());
    controls_.push_back({&c, h});
  }
}

void FormWindowW32::OrderForTabbing() {
  // Tab goes from one control to the next in the order of the children: the controls
  // that take the focus in the described order first, then the rest; the frames last,
  // below the option buttons drawn over them.
  HWND previous = HWND_TOP;
  const auto place = [&previous](HWND h) {
    ::SetWindowPos(h, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = h;
  };
  const std::vector<std::string> order = description_.FocusOrder();
  for (const std::string& name : order)
    place(At(name).hwnd);
  for (const ControlWindow& c : controls_) {
    if (!forms::TakesFocus(*c.description) && c.description->kind != forms::ControlKind::kFrame)
      place(c.hwnd);
  }
  for (const ControlWindow& c : controls_) {
    if (c.description->kind == forms::ControlKind::kFrame)
      place(c.hwnd);
  }
  // The first option of each frame begins a group: the arrow keys stay in it.
  std::string frame;
  for (const std::string& name : order) {
    const ControlWindow& c = At(name);
    if (c.description->kind == forms::ControlKind::kOption && c.description->frame != frame) {
      ::SetWindowLongPtrW(c.hwnd, GWL_STYLE, ::GetWindowLongPtrW(c.hwnd, GWL_STYLE) | WS_GROUP);
      frame = c.description->frame;
    }
  }
  MarkTabStops();
}

void FormWindowW32::MarkTabStops() {
  // Selecting an option button gives it the tab stop and takes it from the others; a
  // frame with none selected would have none, so its stop is set here.
  const std::vector<std::string> stops =
      description_.TabStops([this](std::string_view name) { return IsChecked(name); });
  for (const ControlWindow& c : controls_) {
    if (c.description->kind != forms::ControlKind::kOption)
      continue;
    const bool stop = std::find(stops.begin(), stops.end(), c.description->name) != stops.end();
    const LONG_PTR style = ::GetWindowLongPtrW(c.hwnd, GWL_STYLE);
    ::SetWindowLongPtrW(c.hwnd, GWL_STYLE, stop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
  }
}

HWND FormWindowW32::FirstTabStop() const {
  for (const std::string& name :
       description_.TabStops([this](std::string_view n) { return IsChecked(n); })) {
    const HWND h = At(name).hwnd;
    if (::IsWindowEnabled(h) && ::IsWindowVisible(h))
      return h;
  }
  return nullptr;
}

void FormWindowW32::Load(std::unique_ptr<forms::Form> form) {
  form_ = std::move(form);
  form_->FormLoad();
}

HWND FormWindowW32::control(std::string_view name) const {
  const auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : controls_[it->second].hwnd;
}

const FormWindowW32::ControlWindow& FormWindowW32::At(std::string_view name) const {
  const auto it = byName_.find(name);
  if (it == byName_.end()) {
    // The handlers and the description disagree: a fault of the program itself.
    Notice(description_.name + " has no control " + std::string(name));
    std::abort();
  }
  return controls_[it->second];
}

const FormWindowW32::ControlWindow* FormWindowW32::ControlById(int id) const {
  const int i = id - kFirstControlId;
  if (i < 0 || i >= static_cast<int>(controls_.size()))
    return nullptr;
  return &controls_[static_cast<std::size_t>(i)];
}

void FormWindowW32::SetText(std::string_view name, std::string_view text) {
  const ControlWindow& c = At(name);
  if (c.description->kind == forms::ControlKind::kTextCombo) {
    const std::wstring t = Wide(text);
    const LRESULT i = ::SendMessageW(c.hwnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(t.c_str()));
    if (i != CB_ERR)
      ::SendMessageW(c.hwnd, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    ::SetWindowTextW(c.hwnd, t.c_str());
    return;
  }
  const bool lines = c.description->multiLine;
  ::SetWindowTextW(c.hwnd,
                   Wide(lines ? forms::WithLineBreaks(text, "\r\n") : std::string(text)).c_str());
}

std::string FormWindowW32::Text(std::string_view name) const {
  return Utf8(WindowText(At(name).hwnd));
}

void FormWindowW32::SetEnabled(std::string_view name, bool enabled) {
  ::EnableWindow(At(name).hwnd, enabled ? TRUE : FALSE);
}

void FormWindowW32::SetChecked(std::string_view name, bool checked) {
  const ControlWindow& c = At(name);
  if (checked && c.description->kind == forms::ControlKind::kOption) {
    for (const ControlWindow& other : controls_) {
      if (other.hwnd != c.hwnd && other.description->kind == forms::ControlKind::kOption &&
          other.description->frame == c.description->frame) {
        ::SendMessageW(other.hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
  }
  ::SendMessageW(c.hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  MarkTabStops();
}

bool FormWindowW32::IsChecked(std::string_view name) const {
  return ::SendMessageW(At(name).hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void FormWindowW32::AddItem(std::string_view name, std::string_view item) {
  const std::wstring t = Wide(item);
  ::SendMessageW(At(name).hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
}

void FormWindowW32::SetFocus(std::string_view name) {
  focus_ = At(name).hwnd;
  if (::GetActiveWindow() == hwnd_)
    ::SetFocus(focus_);
}

void FormWindowW32::SetPicture(std::string_view name, const MonthPicture& picture) {
  const ControlWindow& c = At(name);
  pictures_[std::string(name)] = {picture.shapes(), picture.width(), picture.height()};
  ::InvalidateRect(c.hwnd, nullptr, TRUE);
}

void FormWindowW32::ClearPicture(std::string_view name) {
  const ControlWindow& c = At(name);
  pictures_.erase(std::string(name));
  ::InvalidateRect(c.hwnd, nullptr, TRUE);
}

std::optional<std::string> FormWindowW32::AskSaveFileName(const forms::SaveFileRequest& request) {
  return host_.AskSaveFileName(hwnd_, request);
}

forms::BoxAnswer FormWindowW32::ShowBox(const forms::BoxRequest& request) {
  return host_.ShowBox(hwnd_, request);
}

void FormWindowW32::Centre() {
  RECT outer{};
  ::GetWindowRect(hwnd_, &outer);
  // The work area: the screen less the task bar (and any bar docked like it).
  RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const forms::PixelPoint at =
      forms::PlaceWindow(description_.placement,
                         {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)},
                         {work.left, work.top, work.right - work.left, work.bottom - work.top},
                         outer.right - outer.left, outer.bottom - outer.top, host_.TwipsPerPixel());
  ::SetWindowPos(hwnd_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindowW32::ShowTopmostWithoutActivating() {
  withoutActivating_ = true;
  // SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW: 0x53.
  ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void FormWindowW32::Unload() {
  if (hwnd_ != nullptr)
    ::DestroyWindow(hwnd_);
}

LRESULT FormWindowW32::Colours(HDC dc, HWND control) {
  const ControlWindow* c = ControlById(::GetDlgCtrlID(control));
  if (c == nullptr || c->description->kind != forms::ControlKind::kLabel)
    return 0;
  // A disabled label in the system's colour of disabled text, whatever its own.
  ::SetTextColor(dc, ::IsWindowEnabled(control) ? ColourOf(c->description->text)
                                                : ::GetSysColor(COLOR_GRAYTEXT));
  if (!c->description->fill) {
    // Transparent: the window's own background shows behind the text.
    ::SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
  }
  const COLORREF fill = ColourOf(*c->description->fill);
  ::SetBkColor(dc, fill);
  return reinterpret_cast<LRESULT>(host_.Brush(fill));
}

LRESULT FormWindowW32::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
        // Esc (the keyboard handling of the message loop sends it): the button described
        // for it, as if clicked.
        const HWND cancel =
            description_.cancelButton.empty() ? nullptr : At(description_.cancelButton).hwnd;
        if (cancel != nullptr && ::IsWindowEnabled(cancel) && form_ != nullptr)
          form_->Click(description_.cancelButton);  // may unload the window
        return 0;
      }
      const ControlWindow* c = ControlById(LOWORD(wParam));
      if (c != nullptr && c->description->kind == forms::ControlKind::kTextCombo &&
          HIWORD(wParam) == CBN_SETFOCUS) {
        // Reached by Tab (or a click): its text selected, so that what is typed replaces it
        // (a click in the text then puts the caret where it was clicked).
        ::SendMessageW(c->hwnd, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        return 0;
      }
      if (c == nullptr || HIWORD(wParam) != BN_CLICKED || form_ == nullptr)
        return 0;
      const forms::ControlKind kind = c->description->kind;
      if (kind == forms::ControlKind::kOption)
        SetChecked(c->description->name, true);
      if (kind == forms::ControlKind::kButton || kind == forms::ControlKind::kOption ||
          kind == forms::ControlKind::kCheck)
        form_->Click(c->description->name);  // may unload the window: nothing after this
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      const ControlWindow* c = ControlById(static_cast<int>(wParam));
      if (c == nullptr || item == nullptr)
        break;
      const forms::Control& d = *c->description;
      if (d.kind == forms::ControlKind::kPicture) {
        const auto it = pictures_.find(d.name);
        if (it == pictures_.end())
          DrawPicture(*item, {}, 0, 0);
        else
          DrawPicture(*item, it->second.shapes, it->second.width, it->second.height);
        return TRUE;
      }
      DrawLines(*item, d, ColourOf(d.text),
                d.fill ? host_.Brush(ColourOf(*d.fill)) : ::GetSysColorBrush(COLOR_BTNFACE));
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      const LRESULT brush = Colours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      if (brush != 0)
        return brush;
      break;
    }
    case DM_GETDEFID: {
      // Enter presses the command button that has the focus, or the one described for the
      // box that has it (the edit field of a combo box, a child of the box); elsewhere
      // nothing.
      HWND focused = ::GetFocus();
      if (focused == nullptr || !::IsChild(hwnd_, focused))
        return 0;
      while (::GetParent(focused) != hwnd_)
        focused = ::GetParent(focused);
      const ControlWindow* c = ControlById(::GetDlgCtrlID(focused));
      if (c == nullptr || c->hwnd != focused)
        return 0;
      if (c->description->kind == forms::ControlKind::kButton)
        return MAKELRESULT(::GetDlgCtrlID(focused), DC_HASDEFID);
      const std::string button = description_.EnterButtonOf(c->description->name);
      if (!button.empty())
        return MAKELRESULT(::GetDlgCtrlID(At(button).hwnd), DC_HASDEFID);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focused = ::GetFocus();
        if (focused != nullptr && ::IsChild(hwnd_, focused))
          focus_ = focused;
      } else {
        // Back to the control that had the focus; the first time, to the first tab stop,
        // as a dialog opens.
        if (focus_ == nullptr || !::IsWindow(focus_))
          focus_ = FirstTabStop();
        if (focus_ != nullptr) {
          ::SetFocus(focus_);
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      // The close box unloads the window; no handler of its own runs.
      Unload();
      return 0;
    case WM_NCDESTROY: {
      ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      const LRESULT r = ::DefWindowProcW(hwnd_, message, wParam, lParam);
      hwnd_ = nullptr;
      host_.Destroyed(*this);
      return r;
    }
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace hakarin::win32
