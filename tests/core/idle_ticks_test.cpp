// The time without input and the wait until it reaches the threshold, from the tick of the
// last input and the tick of now, as a source that can only ask for the last input uses
// them to set its one timer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "core/idle_source.h"

namespace hakarin {
namespace {

using std::chrono::milliseconds;

struct TicksCase {
  const char* what;
  std::uint32_t lastInput;
  std::uint32_t now;
  milliseconds after;
  milliseconds idleFor;
  milliseconds left;
};

TEST(IdleTicks, TheWaitCountsFromTheLastInput) {
  const TicksCase cases[] = {
      {"input just now", 5000, 5000, milliseconds{120000}, milliseconds{0}, milliseconds{120000}},
      {"part of the time gone", 5000, 35000, milliseconds{120000}, milliseconds{30000},
       milliseconds{90000}},
      {"one millisecond short", 5000, 124999, milliseconds{120000}, milliseconds{119999},
       milliseconds{1}},
      {"exactly reached", 5000, 125000, milliseconds{120000}, milliseconds{120000},
       milliseconds{0}},
      {"long past", 5000, 4005000, milliseconds{120000}, milliseconds{4000000}, milliseconds{0}},
      {"the tick wrapped since the input", 0xFFFFF000u, 0x00001000u, milliseconds{120000},
       milliseconds{0x2000}, milliseconds{120000 - 0x2000}},
      {"input read after now", 5010, 5000, milliseconds{120000}, milliseconds{0},
       milliseconds{120000}},
  };
  for (const TicksCase& c : cases) {
    const IdleTicks t = IdleAtTick(c.lastInput, c.now, c.after);
    EXPECT_EQ(t.idleFor, c.idleFor) << c.what;
    EXPECT_EQ(t.left, c.left) << c.what;
  }
}

}  // namespace
}  // namespace hakarin
