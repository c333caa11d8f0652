#include "platform/sleep_watch.h"

namespace hakarin::platform {

// The power broadcasts of Windows (WM_POWERBROADCAST) reach the window procedure of the
// Win32 program, which calls the recorder itself; this watch sees nothing here.

SleepWatch::SleepWatch(Handlers handlers, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)) {}

SleepWatch::~SleepWatch() = default;

std::string SleepWatch::Start() {
  return "この版ではスリープを検出できません";
}

void SleepWatch::TakeLock() {}

void SleepWatch::ReleaseLock() {}

void SleepWatch::OnPrepareForSleep(bool) {}

}  // namespace hakarin::platform
