// Test support: a clock that always answers the same instant until it is set again.
#pragma once

#include "core/clock.h"

namespace hakarin {

class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalDateTime t) : t_(t) {}
  LocalDateTime Now() const override { return t_; }
  void Set(LocalDateTime t) { t_ = t; }

 private:
  LocalDateTime t_;
};

}  // namespace hakarin
