// Test support: the windows and the tray shell without any window system. A FakeWindow is
// made from a window's description and keeps each control's text, list, enabled and
// selected state as a toolkit would (selecting an option clears the others of its frame);
// a user's clicks and typing go through it to the window's handlers. A FakeShell opens the
// program's windows as FakeWindows and records what the tray window asked of the toolkit.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/main_module.h"
#include "forms/forminitform.h"
#include "forms/formjoho.h"
#include "forms/forms.h"
#include "report/page.h"
#include "tests/support/scripted_boxes.h"

namespace hakarin::test {

class FakeWindow : public forms::FormWindow {
 public:
  FakeWindow(const forms::FormDescription& description, ScriptedBoxes& boxes)
      : description_(description), boxes_(boxes) {
    for (const forms::Control& c : description.controls)
      controls_[c.name].text = c.caption;
  }

  // --- forms::FormWindow ---
  void SetText(std::string_view name, std::string_view text) override { At(name).text = text; }
  std::string Text(std::string_view name) const override { return At(name).text; }
  void SetEnabled(std::string_view name, bool enabled) override { At(name).enabled = enabled; }
  void SetChecked(std::string_view name, bool checked) override {
    const forms::Control* c = Describe(name);
    if (checked && c != nullptr && c->kind == forms::ControlKind::kOption) {
      for (const forms::Control& other : description_.controls) {
        if (other.kind == forms::ControlKind::kOption && other.frame == c->frame)
          At(other.name).checked = false;
      }
    }
    At(name).checked = checked;
  }
  bool IsChecked(std::string_view name) const override { return At(name).checked; }
  void AddItem(std::string_view name, std::string_view item) override {
    At(name).items.emplace_back(item);
  }
  void SetFocus(std::string_view name) override {
    At(name);
    focus = name;
  }
  void SetPicture(std::string_view name, const MonthPicture& p) override {
    At(name);
    pictures[std::string(name)] = {p.shapes(), p.width(), p.height()};
  }
  void ClearPicture(std::string_view name) override {
    At(name);
    pictures[std::string(name)] = {};
  }
  // Answers the save dialog with `saveAnswers` in order; cancelled once they are used up.
  std::optional<std::string> AskSaveFileName(const forms::SaveFileRequest& request) override {
    saveRequests.push_back(request);
    if (saveAnswers.empty())
      return std::nullopt;
    std::optional<std::string> answer = saveAnswers.front();
    saveAnswers.erase(saveAnswers.begin());
    return answer;
  }
  forms::BoxAnswer ShowBox(const forms::BoxRequest& request) override {
    return boxes_.Ask(request);
  }
  void Centre() override { ++centred; }
  void ShowTopmostWithoutActivating() override { shownTopmost = true; }
  void Unload() override { unloaded = true; }

  // --- What a user does ---
  // A click: an option is selected first, a check box turned over; a disabled control
  // takes no click.
  void Click(std::string_view name) {
    const forms::Control* c = Describe(name);
    ASSERT_NE(c, nullptr) << name;
    if (!At(name).enabled)
      return;
    if (c->kind == forms::ControlKind::kOption)
      SetChecked(name, true);
    if (c->kind == forms::ControlKind::kCheck)
      SetChecked(name, !At(name).checked);
    ASSERT_NE(form, nullptr);
    form->Click(name);
  }
  void Type(std::string_view combo, std::string_view text) { SetText(combo, text); }
  // Picks the list item `index` of a combo box.
  void Pick(std::string_view combo, std::size_t index) {
    ASSERT_LT(index, At(combo).items.size());
    SetText(combo, At(combo).items[index]);
  }

  bool IsEnabled(std::string_view name) const { return At(name).enabled; }
  const std::vector<std::string>& Items(std::string_view name) const { return At(name).items; }
  // The names of the selected options, in the order of the description, joined by ",".
  std::string Selected() const {
    std::string out;
    for (const forms::Control& c : description_.controls) {
      if (c.kind == forms::ControlKind::kOption && At(c.name).checked)
        out += (out.empty() ? "" : ",") + c.name;
    }
    return out;
  }
  const forms::FormDescription& description() const { return description_; }

  forms::Form* form = nullptr;
  // What each picture control shows.
  struct Picture {
    std::vector<PictureShape> shapes;
    double width = 0;
    double height = 0;
  };
  std::map<std::string, Picture> pictures;
  std::vector<forms::SaveFileRequest> saveRequests;
  std::vector<std::optional<std::string>> saveAnswers;
  std::string focus;
  int centred = 0;
  bool shownTopmost = false;
  bool unloaded = false;

 private:
  struct State {
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::vector<std::string> items;
  };

  const forms::Control* Describe(std::string_view name) const { return description_.Find(name); }
  State& At(std::string_view name) {
    const auto it = controls_.find(name);
    if (it == controls_.end()) {
      ADD_FAILURE() << description_.name << " has no control " << name;
      return stray_;
    }
    return it->second;
  }
  const State& At(std::string_view name) const { return const_cast<FakeWindow*>(this)->At(name); }

  const forms::FormDescription& description_;
  ScriptedBoxes& boxes_;
  std::map<std::string, State, std::less<>> controls_;
  State stray_;
};

// A window and its handlers, as a back end holds them while the window is open.
struct OpenWindow {
  std::unique_ptr<FakeWindow> window;
  std::unique_ptr<forms::Form> form;
};

// Opens the window `name` on `module`: made, given its handlers, loaded.
inline OpenWindow Open(std::string_view name, MainModule& module, ScriptedBoxes& boxes) {
  const forms::FormDescription* d = forms::Describe(name, module);
  EXPECT_NE(d, nullptr) << name;
  OpenWindow w;
  if (d == nullptr)
    return w;
  w.window = std::make_unique<FakeWindow>(*d, boxes);
  w.form = forms::MakeForm(name, module, *w.window);
  w.window->form = w.form.get();
  w.form->FormLoad();
  return w;
}

// The ten rows of a report window as "c1|c2|...|c7".
inline std::vector<std::string> Rows(const FakeWindow& w) {
  std::vector<std::string> out;
  for (int r = 0; r < kPageRows; ++r) {
    std::string line;
    for (int c = 0; c < kPageColumns; ++c)
      line += (c ? "|" : "") + w.Text(forms::FormJoho::CellName(r, c));
    out.push_back(line);
  }
  return out;
}

class FakeShell : public forms::TrayShell {
 public:
  FakeShell(MainModule& module, ScriptedBoxes& boxes) : module_(module), boxes_(boxes) {}

  // --- forms::TrayShell ---
  void ShowIcon(std::string_view tip) override {
    icon.push_back("show " + std::string(tip));
    iconShown = true;
  }
  void RemoveIcon() override {
    icon.push_back("remove");
    iconShown = false;
  }
  void HideWindow() override { hidden = true; }
  void ProcessPendingEvents() override { ++eventsProcessed; }
  void PopUpMenu(const forms::MenuDescription& menu) override {
    ++popUps;
    poppedUp = &menu;
    if (onPopUp)
      onPopUp();
  }
  void ShowForm(std::string_view name) override {
    ++shown[std::string(name)];
    if (Window(name) != nullptr)
      return;  // open: only comes to the front
    open_[std::string(name)] = Open(name, module_, boxes_);
  }
  void CloseForms() override { open_.clear(); }
  forms::BoxAnswer ShowBox(const forms::BoxRequest& request) override {
    return boxes_.Ask(request);
  }
  void RunLater(std::function<void()> task) override { later.push_back(std::move(task)); }
  Status RequestPowerOff() override {
    ++powerOffCalls;
    if (onPowerOff)
      onPowerOff();
    return powerOff ? powerOff() : Status::Ok();
  }
  void EndProgram() override { ++ended; }

  // The open window `name` (not unloaded), or nullptr.
  FakeWindow* Window(std::string_view name) {
    const auto it = open_.find(std::string(name));
    if (it == open_.end())
      return nullptr;
    if (it->second.window->unloaded) {
      open_.erase(it);
      return nullptr;
    }
    return it->second.window.get();
  }
  // Runs the tasks handed to RunLater, as the event loop would.
  void RunPending() {
    auto tasks = std::move(later);
    later.clear();
    for (auto& t : tasks)
      t();
  }

  std::vector<std::string> icon;  // what was asked of the icon: "show <tip>", "remove"
  bool iconShown = false;
  bool hidden = false;
  int eventsProcessed = 0;
  int popUps = 0;
  const forms::MenuDescription* poppedUp = nullptr;
  std::function<void()> onPopUp;
  std::map<std::string, int> shown;  // ShowForm calls by window
  std::vector<std::function<void()>> later;
  int powerOffCalls = 0;
  std::function<void()> onPowerOff;
  std::function<Status()> powerOff;
  int ended = 0;

 private:
  MainModule& module_;
  ScriptedBoxes& boxes_;
  std::map<std::string, OpenWindow> open_;
};

}  // namespace hakarin::test
