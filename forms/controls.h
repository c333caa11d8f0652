// Short ways to write the controls of a description.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "forms/form_description.h"

namespace hakarin::forms {

// The base of the other builders here: they call it for the common fields and then overwrite
// `kind`. Fields it does not set keep the defaults of Control, so a field assigned here reaches
// every kind of control below.
inline Control Label(std::string name, TwipsRect rect, std::string caption,
                     std::optional<Font> font = {}, Align align = Align::kTopLeft) {
  Control c;
  c.kind = ControlKind::kLabel;
  c.name = std::move(name);
  c.rect = rect;
  c.caption = std::move(caption);
  c.font = font;
  c.align = align;
  return c;
}

// Takes no alignment, so a button carries Label's default, kTopLeft.
inline Control Button(std::string name, TwipsRect rect, std::string caption,
                      std::optional<Font> font = {}) {
  Control c = Label(std::move(name), rect, std::move(caption), font);
  c.kind = ControlKind::kButton;
  return c;
}

// The initial text is stored in `caption`, as a label's would be.
inline Control TextCombo(std::string name, TwipsRect rect, std::string text = {}) {
  Control c = Label(std::move(name), rect, std::move(text));
  c.kind = ControlKind::kTextCombo;
  return c;
}

inline Control Frame(std::string name, TwipsRect rect) {
  Control c = Label(std::move(name), rect, {});
  c.kind = ControlKind::kFrame;
  return c;
}

// The frame's name comes before the option's own; both are strings, so swapped arguments still
// compile.
inline Control Option(std::string frame, std::string name, TwipsRect rect, std::string caption) {
  Control c = Label(std::move(name), rect, std::move(caption));
  c.kind = ControlKind::kOption;
  c.frame = std::move(frame);
  return c;
}

inline Control Check(std::string name, TwipsRect rect, std::string caption) {
  Control c = Label(std::move(name), rect, std::move(caption));
  c.kind = ControlKind::kCheck;
  return c;
}

// Sets only name and rectangle; the caption stays empty and no picture is given here.
inline Control Image(std::string name, TwipsRect rect) {
  Control c = Label(std::move(name), rect, {});
  c.kind = ControlKind::kImage;
  return c;
}

}  // namespace hakarin::forms
