// Where the recorder learns that the user has given no keyboard or mouse input for a while.
//
// Each desktop tells it in its own way; the recorder only says how long a time without input
// it wants to hear of (MainModule::setIdleSource), and the source calls it back:
// MainModule::OnIdle once the user has given no input that long, MainModule::OnUserInput at
// the first input after that. Nothing is told while the user works.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "core/notice.h"

namespace hakarin {

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // From now on: tell once the user has given no input for `after`, then the first input
  // after that. Zero: tell nothing. Called again whenever the time changes.
  virtual void Watch(std::chrono::seconds after) = 0;
};

// Where no source can be had: says once on stderr, when a time is first asked for, that
// idle time cannot be told here, and why.
class UnseenIdleSource final : public IdleSource {
 public:
  explicit UnseenIdleSource(std::string why) : why_(std::move(why)) {}
  void Watch(std::chrono::seconds after) override {
    if (after.count() <= 0 || told_)
      return;
    told_ = true;
    Notice("操作のない時間を知ることができないため、操作がないことによる離席は記録されません: " +
           why_);
  }

 private:
  std::string why_;
  bool told_ = false;
};

}  // namespace hakarin
