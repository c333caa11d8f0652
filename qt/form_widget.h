// A window of the program in Qt Widgets, made from its description: the window with its
// style, font and colours, and a widget for each control, named as described. It carries
// the window's event handlers and gives them what they ask of a window.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/main_module.h"
#include "forms/form_description.h"
#include "forms/form_window.h"
#include "qt/message_box.h"

namespace hakarin::qt {

// Shows the save dialog for `request` and answers the path chosen, or nothing.
using SaveDialogFunction =
    std::function<std::optional<std::string>(const forms::SaveFileRequest& request)>;

class FormWidget : public QWidget, public forms::FormWindow {
  Q_OBJECT
 public:
  // Makes the window and its controls; it is not loaded or shown yet. A window without a
  // button of its own in the task bar is owned by `owner`. Message boxes go through `boxes`
  // when one is given (tests answer them so); otherwise they are shown owned by the window.
  // The save dialog goes through `saveDialog` when one is given (a test answers it so).
  FormWidget(const forms::FormDescription& description, QWidget* owner, BoxFunction boxes = {},
             SaveDialogFunction saveDialog = {});
  ~FormWidget() override;

  // Gives the window its event handlers and runs their FormLoad.
  void Load(std::unique_ptr<forms::Form> form);

  const forms::FormDescription& description() const { return description_; }
  forms::Form* form() const { return form_.get(); }
  // The widget of the control `name`, or nullptr.
  QWidget* control(std::string_view name) const;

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

 protected:
  // Enter presses the command button that has the focus; Esc the one described for it.
  void keyPressEvent(QKeyEvent* event) override;
  // The arrow keys on an option button.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A window of one size is never maximised or made full screen, whatever asks: Qt's own
  // title bars on Wayland offer it on every window.
  void changeEvent(QEvent* event) override;

 private:
  QWidget* MakeControl(const forms::Control& c);
  // Gives the tab stops to the option buttons the description's TabStops names.
  void MarkTabStops();
  QWidget& Control(std::string_view name) const;

  const forms::FormDescription& description_;
  BoxFunction boxes_;
  SaveDialogFunction saveDialog_;
  std::map<std::string, QWidget*, std::less<>> controls_;
  std::unique_ptr<forms::Form> form_;
};

// Makes the window `name` (formjoho, formdays, formoption, formversion) with its handlers working
// on `module`, and loads it; nullptr for another name. See FormWidget for `owner` and `boxes`.
FormWidget* OpenForm(std::string_view name, MainModule& module, QWidget* owner,
                     BoxFunction boxes = {}, SaveDialogFunction saveDialog = {});

}  // namespace hakarin::qt
