// The program's message boxes, described as a prompt, the buttons, the icon and the button
// that Enter presses. Every toolkit shows them with the application's title, "HKR", as
// their caption and gives back the button pressed.
#pragma once

#include <string>
#include <utility>

namespace hakarin::forms {

// The application's title; message boxes show it in their title bar.
inline constexpr const char* kAppTitle = "HKR";

// The buttons of a box, left to right.
enum class BoxButtons { kOk, kYesNo, kYesNoCancel };
enum class BoxIcon { kNone, kError, kQuestion, kWarning, kInformation };
// The button that Enter presses, counted from the left; the first when the box has fewer.
enum class DefaultButton { kFirst, kSecond, kThird };

// The button pressed. Esc, or closing the box, answers Cancel where the box has one,
// and OK in a box with an OK button alone; a Yes/No box can only be answered.
enum class BoxAnswer : int { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

// What a box answers that goes before it is answered (its window destroyed as the program
// ends): the answer that changes nothing, Cancel where the box has one, No in a Yes/No box,
// OK in a box with OK alone.
inline BoxAnswer UnansweredBoxAnswer(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::kYesNoCancel:
      return BoxAnswer::kCancel;
    case BoxButtons::kYesNo:
      return BoxAnswer::kNo;
    case BoxButtons::kOk:
      break;
  }
  return BoxAnswer::kOk;
}

struct BoxRequest {
  std::string prompt;  // UTF-8; lines broken by "\n"
  BoxButtons buttons = BoxButtons::kOk;
  BoxIcon icon = BoxIcon::kNone;
  DefaultButton defaultButton = DefaultButton::kFirst;
  friend bool operator==(const BoxRequest&, const BoxRequest&) = default;
};

// A box that tells something: `prompt`, `icon` and an OK button alone.
inline BoxRequest TellingBox(std::string prompt, BoxIcon icon) {
  return {std::move(prompt), BoxButtons::kOk, icon};
}

}  // namespace hakarin::forms
