#include "forms/about_window.h"

#include <utility>

#include "forms/controls.h"

#ifndef HAKARIN_AUTHOR_EMAIL
#error "HAKARIN_AUTHOR_EMAIL, _URL, _YEAR and _NAME come from the build (CMake cache variables)"
#endif

namespace hakarin::forms {
namespace {

constexpr const char* kText = "lablversion";

FormDescription Describe() {
  FormDescription f;
  f.name = AboutWindow::kName;
  f.caption = "ＨＫＲについて";
  f.clientWidth = 5160;
  f.clientHeight = 3120;
  // A fixed frame with a title and nothing else in it: no close box, no minimise or
  // maximise button; no button in the task bar.
  f.style = {.closeBox = false, .taskBar = false, .topmost = false};
  f.font = {9, false};
  // The button-face colour behind everything.
  f.background = Colour::ButtonFace();

  Control title1 = Label("lablTitle1", {600, 360, 4575, 495}, "Hakarin", Font{26.25, true});
  title1.text = Colour::Rgb(0, 0, 255);
  Control title2 =
      Label("lablTytle2", {3360, 840, 1575, 495}, "Ver" HAKARIN_VERSION, Font{21.75, true});
  title2.text = Colour::Rgb(255, 0, 255);
  title2.fill = Colour::ButtonFace();  // opaque, in the window's colour
  Control text = Label(kText, {240, 1440, 4695, 975}, {}, Font{12, false}, Align::kTopCentre);
  text.multiLine = true;
  f.controls = {
      std::move(title1),
      std::move(title2),
      Image("Image1", {120, 360, 480, 480}),
      std::move(text),
      Button("cmndOk", {1800, 2520, 1455, 375}, "ＯＫ", Font{12, false}),
  };
  // The title's label runs one band past the right edge and one band into the version's
  // label below it; its text ends well before either.
  f.overhangs = {{"lablTitle1", 15}};
  // The window opens with the focus on ＯＫ (its only control that takes it), so that
  // Enter and Space close it; Esc does too.
  f.cancelButton = "cmndOk";
  f.sharedEdges = {{{"lablTitle1", "lablTytle2"}, 15}};
  return f;
}

}  // namespace

AuthorInfo BuildAuthorInfo() {
  return {HAKARIN_AUTHOR_EMAIL, HAKARIN_AUTHOR_URL, HAKARIN_AUTHOR_YEAR, HAKARIN_AUTHOR_NAME};
}

std::string VersionText(const AuthorInfo& author) {
  return "このソフトウェアはフリーソフトです\r"
         "E-Mail : " +
         author.email + "\rweb URL : " + author.url + "\r" + author.year + " " + author.name;
}

const FormDescription& AboutWindowDescription() {
  static const FormDescription description = Describe();
  return description;
}

void AboutWindow::FormLoad() {
  window_.Centre();
  window_.SetText(kText, VersionText(author_));
}

void AboutWindow::Click(std::string_view name) {
  static constexpr std::pair<std::string_view, void (AboutWindow::*)()> kClicks[] = {
      {"cmndOk", &AboutWindow::OnOk},
  };
  DispatchClick(*this, kClicks, name);
}

void AboutWindow::OnOk() {
  window_.Unload();
}

}  // namespace hakarin::forms
