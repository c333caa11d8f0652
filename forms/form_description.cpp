/*
 * Answers questions about a window's description by looking through its controls, so that focus,
 * arrow keys and Enter follow one set of rules. Lookups by name go through IndexOf, and Find turns
 * its index into a pointer. TabStops and NextOptionOfFrame both start from FocusOrder, which keeps
 * Tab and the arrow keys in the same sequence. Nothing is cached: each call reads the description
 * as it stands.
 */
#include "forms/form_description.h"

#include <algorithm>
#include <utility>

namespace hakarin::forms {

int FormDescription::IndexOf(std::string_view controlName) const {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].name == controlName)
      return static_cast<int>(i);
  }
  return -1;
}

bool TakesFocus(const Control& c) {
  return c.kind == ControlKind::kButton || c.kind == ControlKind::kTextCombo ||
         c.kind == ControlKind::kOption || c.kind == ControlKind::kCheck;
}

std::vector<std::string> FormDescription::FocusOrder() const {
  // A given order is returned as it is, its names not checked against the controls, so callers
  // must expect Find to give nullptr.
  if (!tabOrder.empty())
    return tabOrder;
  std::vector<std::string> order;
  for (const Control& c : controls) {
    if (TakesFocus(c))
      order.push_back(c.name);
  }
  return order;
}

std::vector<std::string> FormDescription::TabStops(
    const std::function<bool(std::string_view)>& selected) const {
  const std::vector<std::string> order = FocusOrder();
  // The option of each frame that takes the stop: its selected one, else its first.
  std::vector<std::pair<std::string, std::string>> stopOfFrame;
  for (const std::string& name : order) {
    const Control* c = Find(name);
    if (c == nullptr || c->kind != ControlKind::kOption)
      continue;
    // Options placed directly in the window have an empty frame name and so form one group
    // together.
    auto it = std::find_if(stopOfFrame.begin(), stopOfFrame.end(),
                           [c](const auto& s) { return s.first == c->frame; });
    if (it == stopOfFrame.end())
      stopOfFrame.emplace_back(c->frame, name);
    else if (selected(name) && !selected(it->second))
      it->second = name;
  }
  std::vector<std::string> stops;
  for (const std::string& name : order) {
    const Control* c = Find(name);
    const bool option = c != nullptr && c->kind == ControlKind::kOption;
    // A name that matches no control counts as no option here and stays a stop.
    if (!option || std::any_of(stopOfFrame.begin(), stopOfFrame.end(),
                               [&name](const auto& s) { return s.second == name; })) {
      stops.push_back(name);
    }
  }
  return stops;
}

std::string FormDescription::NextOptionOfFrame(std::string_view name, bool back) const {
  const Control* option = Find(name);
  if (option == nullptr || option->kind != ControlKind::kOption)
    return {};
  std::vector<std::string> mates;
  for (const std::string& n : FocusOrder()) {
    const Control* c = Find(n);
    if (c != nullptr && c->kind == ControlKind::kOption && c->frame == option->frame)
      mates.push_back(n);
  }
  // An option that a given tabOrder leaves out is not among its mates, so the index equals their
  // number and the answer is empty.
  const auto at =
      static_cast<std::size_t>(std::find(mates.begin(), mates.end(), name) - mates.begin());
  if (at >= mates.size())
    return {};
  const std::size_t n = mates.size();
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: with three
  // options, back from index 0 gives (0 + 3 - 1) % 3 = 2. A lone option leads to itself.
  return mates[back ? (at + n - 1) % n : (at + 1) % n];
}

const Control* FormDescription::Find(std::string_view controlName) const {
  const int i = IndexOf(controlName);
  // The pointer goes into the controls vector, so adding or removing controls can invalidate it.
  return i < 0 ? nullptr : &controls[static_cast<std::size_t>(i)];
}

std::string FormDescription::EnterButtonOf(std::string_view name) const {
  for (const EnterPresses& e : enterPresses) {
    for (const std::string& c : e.controls) {
      if (c == name)
        return e.button;
    }
  }
  return {};
}

bool FormDescription::FitsWorkArea(int width, int height, int dotsPerInch) const {
  // At 96 dots per inch a pixel is 15 twips, at 144 it is 10.
  const double twipsPerPixel = 1440.0 / dotsPerInch;
  const int outerWidth =
      TwipsToPixels(clientWidth, twipsPerPixel) + 2 * TwipsToPixels(kFrameEdgeTwips, twipsPerPixel);
  const int outerHeight = TwipsToPixels(clientHeight, twipsPerPixel) +
                          TwipsToPixels(kFrameTopTwips, twipsPerPixel) +
                          TwipsToPixels(kFrameEdgeTwips, twipsPerPixel);
  return outerWidth <= width && outerHeight <= height;
}

}  // namespace hakarin::forms
