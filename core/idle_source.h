// Where the recorder learns that the user has given no keyboard or mouse input for a while.
//
// Each desktop tells it in its own way; the recorder only says how long a time without input
// it wants to hear of (MainModule::setIdleSource), and the source calls it back:
// MainModule::OnIdle once the user has given no input that long, MainModule::OnUserInput at
// the first input after that. Nothing is told while the user works.
#pragma once

#include <chrono>
#include <cstdint>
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

// For a source that can only ask for the moment of the last input (a millisecond tick that
// wraps around after 2^32): the time the user has given no input at `nowTick`, whose input
// was last seen at `lastInputTick`; and how much longer that lasts until it reaches `after`
// (zero once it has). A last input a little after `nowTick` (read in the other order) is
// no time without input.
struct IdleTicks {
  std::chrono::milliseconds idleFor;
  std::chrono::milliseconds left;
};
inline IdleTicks IdleAtTick(std::uint32_t lastInputTick, std::uint32_t nowTick,
                            std::chrono::milliseconds after) {
  const std::uint32_t since = nowTick - lastInputTick;  // modulo 2^32: across the wrap
  // More than half the range "since" is a last input read after now.
  const std::chrono::milliseconds idleFor{since > 0x7FFFFFFFu ? 0 : since};
  return {idleFor, idleFor >= after ? std::chrono::milliseconds{0} : after - idleFor};
}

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
