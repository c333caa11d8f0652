// Test support: message boxes that record what they were asked and give the answers
// queued in `next`; with none left, what Esc (or closing the box) gives.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "forms/boxes.h"

namespace hakarin::test {

struct ScriptedBoxes {
  std::deque<forms::BoxAnswer> next;
  std::vector<forms::BoxRequest> asked;

  forms::BoxAnswer Ask(const forms::BoxRequest& r) {
    asked.push_back(r);
    if (next.empty()) {
      switch (r.flags & forms::kMbButtonsMask) {
        case forms::kMbYesNoCancel:
          return forms::BoxAnswer::kCancel;
        case forms::kMbYesNo:
          return forms::BoxAnswer::kNo;
        default:
          return forms::BoxAnswer::kOk;
      }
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
