// The program's message boxes, described as a prompt and the flags of a Windows message
// box (buttons, icon, default button). Every toolkit shows them with the application's
// title, "HKR", as their caption and gives back the code of the button pressed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace hakarin::forms {

// The application's title; message boxes show it in their title bar.
inline constexpr const char* kAppTitle = "HKR";

// Buttons.
inline constexpr std::uint32_t kMbOk = 0x0;
inline constexpr std::uint32_t kMbYesNoCancel = 0x3;
inline constexpr std::uint32_t kMbYesNo = 0x4;
inline constexpr std::uint32_t kMbButtonsMask = 0xF;
// Icons.
inline constexpr std::uint32_t kMbIconError = 0x10;
inline constexpr std::uint32_t kMbIconQuestion = 0x20;
inline constexpr std::uint32_t kMbIconWarning = 0x30;
inline constexpr std::uint32_t kMbIconInformation = 0x40;
inline constexpr std::uint32_t kMbIconMask = 0xF0;
// The button that Enter presses: the first, the second or the third (the first when the
// box has fewer).
inline constexpr std::uint32_t kMbDefButton2 = 0x100;
inline constexpr std::uint32_t kMbDefButton3 = 0x200;
inline constexpr std::uint32_t kMbDefButtonMask = 0xF00;

// The button pressed. Esc, or closing the box, answers Cancel where the box has one,
// and OK in a box with an OK button alone; a Yes/No box can only be answered.
enum class BoxAnswer : int { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

// What a box answers that goes before it is answered (its window destroyed as the program
// ends): the answer that changes nothing, Cancel where the box has one, No in a Yes/No box,
// OK in a box with OK alone.
inline BoxAnswer UnansweredBoxAnswer(std::uint32_t flags) {
  switch (flags & kMbButtonsMask) {
    case kMbYesNoCancel:
      return BoxAnswer::kCancel;
    case kMbYesNo:
      return BoxAnswer::kNo;
    default:
      return BoxAnswer::kOk;
  }
}

struct BoxRequest {
  std::string prompt;  // UTF-8; lines broken by "\n"
  std::uint32_t flags = kMbOk;
  friend bool operator==(const BoxRequest&, const BoxRequest&) = default;
};

// A box that tells something: `prompt`, the icon of `iconFlags` and an OK button alone.
inline BoxRequest TellingBox(std::string prompt, std::uint32_t iconFlags) {
  return {std::move(prompt), kMbOk | iconFlags};
}

}  // namespace hakarin::forms
