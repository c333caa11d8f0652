// Test support: message boxes that record what they were asked and give the answers
// queued in `next`; with none left, what Esc (or closing the box) gives. And the kind of a
// box (its buttons, icon and default button) to compare without its prompt.
#pragma once

#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "forms/boxes.h"

namespace hakarin::forms {

// Printed so in a failed expectation.
inline void PrintTo(const BoxRequest& r, std::ostream* os) {
  *os << "{\"" << r.prompt << "\", buttons " << static_cast<int>(r.buttons) << ", icon "
      << static_cast<int>(r.icon) << ", default " << static_cast<int>(r.defaultButton) << "}";
}

}  // namespace hakarin::forms

namespace hakarin::test {

struct BoxKind {
  forms::BoxButtons buttons;
  forms::BoxIcon icon;
  forms::DefaultButton defaultButton;
  friend bool operator==(const BoxKind&, const BoxKind&) = default;
  friend void PrintTo(const BoxKind& k, std::ostream* os) {
    *os << "{buttons " << static_cast<int>(k.buttons) << ", icon " << static_cast<int>(k.icon)
        << ", default " << static_cast<int>(k.defaultButton) << "}";
  }
};

inline BoxKind KindOf(const forms::BoxRequest& r) {
  return {r.buttons, r.icon, r.defaultButton};
}

// OK alone, the warning icon: the box that tells of a failure.
inline constexpr BoxKind kWarningBox{forms::BoxButtons::kOk, forms::BoxIcon::kWarning,
                                     forms::DefaultButton::kFirst};

struct ScriptedBoxes {
  std::deque<forms::BoxAnswer> next;
  std::vector<forms::BoxRequest> asked;

  forms::BoxAnswer Ask(const forms::BoxRequest& r) {
    asked.push_back(r);
    if (next.empty()) {
      switch (r.buttons) {
        case forms::BoxButtons::kYesNoCancel:
          return forms::BoxAnswer::kCancel;
        case forms::BoxButtons::kYesNo:
          return forms::BoxAnswer::kNo;
        case forms::BoxButtons::kOk:
          break;
      }
      return forms::BoxAnswer::kOk;
    }
    const forms::BoxAnswer answer = next.front();
    next.pop_front();
    return answer;
  }

  std::function<forms::BoxAnswer(const forms::BoxRequest&)> Function() {
    return [this](const forms::BoxRequest& r) { return Ask(r); };
  }
};

}  // namespace hakarin::test
