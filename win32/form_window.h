// A window of the program in Win32, made from its description: a top-level window with
// the description's caption and style, its client area in the screen's own pixels, and a
// child control for each control of the description, with the font, colours and border
// described. It carries the window's event handlers and gives them what they ask of a
// window. Control k of the description has the id kFirstControlId + k, so that other
// programs (and the tests) find it with GetDlgItem.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_description.h"
#include "forms/form_window.h"

namespace hakarin::win32 {

inline constexpr int kFirstControlId = 100;
// The window class of the program's windows other than the tray window.
inline constexpr wchar_t kFormClass[] = L"HakarinForm";

// What a form window needs of the program around it.
class FormHost {
 public:
  virtual ~FormHost() = default;
  // Twips per pixel of the screen (15 at 96 dots per inch).
  virtual double TwipsPerPixel() const = 0;
  // The windows' face at `font`'s size and weight; the host keeps it.
  virtual HFONT Font(const forms::Font& font) = 0;
  // A brush of `colour`; the host keeps it.
  virtual HBRUSH Brush(COLORREF colour) = 0;
  virtual HICON ProgramIcon() const = 0;
  // The window that owns the windows without a button of their own in the task bar.
  virtual HWND Owner() const = 0;
  // Shows a modal message box owned by `owner` and answers the button pressed.
  virtual forms::BoxAnswer ShowBox(HWND owner, const forms::BoxRequest& request) = 0;
  // Shows the system's save dialog owned by `owner`; the path chosen, or nothing.
  virtual std::optional<std::string> AskSaveFileName(HWND owner,
                                                     const forms::SaveFileRequest& request) = 0;
  // The window `w` is destroyed; the host frees it once the event being handled is done.
  virtual void Destroyed(class FormWindowW32& w) = 0;
};

class FormWindowW32 final : public forms::FormWindow {
 public:
  // Makes the window (hidden) and its controls.
  FormWindowW32(const forms::FormDescription& description, FormHost& host);
  ~FormWindowW32() override;
  FormWindowW32(const FormWindowW32&) = delete;
  FormWindowW32& operator=(const FormWindowW32&) = delete;

  // Gives the window its event handlers and runs their FormLoad.
  void Load(std::unique_ptr<forms::Form> form);

  HWND hwnd() const { return hwnd_; }
  const forms::FormDescription& description() const { return description_; }
  forms::Form* form() const { return form_.get(); }
  // The child window of the control `name`, or nullptr.
  HWND control(std::string_view name) const;
  // Whether it was shown without taking the focus (it keeps that when brought to the front).
  bool showsWithoutActivating() const { return withoutActivating_; }

  void SetText(std::string_view control, std::string_view text) override;
  std::string Text(std::string_view control) const override;
  void SetEnabled(std::string_view control, bool enabled) override;
  void SetChecked(std::string_view option, bool checked) override;
  bool IsChecked(std::string_view option) const override;
  void AddItem(std::string_view combo, std::string_view item) override;
  void SetFocus(std::string_view control) override;
  void SetPicture(std::string_view control, const MonthPicture& picture) override;
  void ClearPicture(std::string_view control) override;
  std::optional<std::string> AskSaveFileName(const forms::SaveFileRequest& request) override;
  forms::BoxAnswer ShowBox(const forms::BoxRequest& request) override;
  void Centre() override;
  void ShowTopmostWithoutActivating() override;
  void Unload() override;

  // Registers the window class; once per process.
  static void RegisterWindowClass(HINSTANCE instance, HICON icon);

 private:
  struct ControlWindow {
    const forms::Control* description = nullptr;
    HWND hwnd = nullptr;
  };
  // What a picture control draws.
  struct Picture {
    std::vector<PictureShape> shapes;
    double width = 0;
    double height = 0;
  };

  template <typename T>
  friend LRESULT CALLBACK WindowProcOf(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void MakeControls();
  void OrderForTabbing();
  // Gives the tab stops to the option buttons the description's TabStops names.
  void MarkTabStops();
  // The first tab stop that can take the focus, or nullptr.
  HWND FirstTabStop() const;
  const ControlWindow* ControlById(int id) const;
  const ControlWindow& At(std::string_view name) const;
  LRESULT Colours(HDC dc, HWND control);

  const forms::FormDescription& description_;
  FormHost& host_;
  HWND hwnd_ = nullptr;
  std::vector<ControlWindow> controls_;  // in the order of the description
  std::map<std::string, std::size_t, std::less<>> byName_;
  std::unique_ptr<forms::Form> form_;
  std::map<std::string, Picture, std::less<>> pictures_;
  HWND focus_ = nullptr;  // the control that has the focus while the window is active
  bool withoutActivating_ = false;
};

}  // namespace hakarin::win32
