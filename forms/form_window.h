// What the event handlers of a window ask of it, whatever the toolkit: the small interface
// each back end implements for the windows it makes from a description, and that the
// handler tests implement without any window system. Controls are named as in the
// window's description; texts are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "forms/boxes.h"
#include "report/month_picture.h"

namespace hakarin::forms {

// What the save dialog of a window asks: its title, the file name it proposes, and the
// kind of file with its extension ("CSV ファイル", "csv").
struct SaveFileRequest {
  std::string title;
  std::string proposedName;
  std::string kindName;
  std::string extension;
  friend bool operator==(const SaveFileRequest&, const SaveFileRequest&) = default;
};

class FormWindow {
 public:
  virtual ~FormWindow() = default;

  // A label's or a button's caption, or the text of a combo box (typed or picked); a
  // combo box's list item of that text, if any, becomes its current one.
  virtual void SetText(std::string_view control, std::string_view text) = 0;
  virtual std::string Text(std::string_view control) const = 0;
  virtual void SetEnabled(std::string_view control, bool enabled) = 0;
  // Selecting an option button clears the other options of its frame.
  virtual void SetChecked(std::string_view option, bool checked) = 0;
  virtual bool IsChecked(std::string_view option) const = 0;
  // Appends an item to a combo box's list.
  virtual void AddItem(std::string_view combo, std::string_view item) = 0;
  virtual void SetFocus(std::string_view control) = 0;

  // Draws `picture` in the picture control `control`, scaled to fit it; replaces what it
  // drew before. An empty list of shapes leaves the control blank.
  virtual void SetPicture(std::string_view control, const MonthPicture& picture) = 0;
  virtual void ClearPicture(std::string_view control) = 0;
  // Shows the toolkit's own modal save dialog owned by this window; the path chosen (UTF-8),
  // or nothing when it was cancelled.
  virtual std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) = 0;

  // Shows a modal message box owned by this window and answers the button pressed.
  virtual BoxAnswer ShowBox(const BoxRequest& request) = 0;
  // Centres the window on the screen by its outer size (frame included); the size stays.
  virtual void Centre() = 0;
  // Shows the window, staying above the others, without taking the focus.
  virtual void ShowTopmostWithoutActivating() = 0;
  // Closes and destroys the window; its handlers go with it once the event that called
  // this has been handled. The next showing loads the window afresh.
  virtual void Unload() = 0;
};

// The event handlers of one window.
class Form {
 public:
  virtual ~Form() = default;
  // Runs once, when the window has been made and before it is first shown.
  virtual void FormLoad() = 0;
  // A click on the control `name` (a command button or an option button).
  virtual void Click(std::string_view name) = 0;
};

// Runs the handler that `table` (pairs of a control's name and a member function of
// `form`) gives for `name`; nothing when it gives none.
template <typename F, typename Table>
void DispatchClick(F& form, const Table& table, std::string_view name) {
  for (const auto& [control, handler] : table) {
    if (control == name) {
      (form.*handler)();
      return;
    }
  }
}

}  // namespace hakarin::forms
