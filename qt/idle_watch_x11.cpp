#include "qt/idle_watch.h"

#include <QSocketNotifier>
#include <QtGlobal>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/notice.h"

// Xlib last: its macros (Status, Bool, None) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

namespace hakarin::qt {
namespace {

// An X error on this connection (an alarm the server no longer has) is told, never fatal:
// Xlib's own handler would end the program without its END.
int TellXError(Display* display, XErrorEvent* error) {
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  Notice(std::string("X サーバーのエラー（操作のない時間）: ") + text);
  return 0;
}

std::int64_t ValueOf(const XSyncValue& v) {
  return (static_cast<std::int64_t>(XSyncValueHigh32(v)) << 32) |
         static_cast<std::int64_t>(XSyncValueLow32(v));
}

XSyncValue ValueFrom(std::int64_t n) {
  XSyncValue v;
  XSyncIntsToValue(&v, static_cast<unsigned int>(n & 0xFFFFFFFF), static_cast<int>(n >> 32));
  return v;
}

}  // namespace

struct IdleWatch::X11 {
  Display* display = nullptr;
  int eventBase = 0;
  XSyncCounter idleTime = 0;
  XSyncAlarm idleAlarm = 0;    // the counter reaches the time asked for
  XSyncAlarm returnAlarm = 0;  // the counter falls back: input
  std::unique_ptr<QSocketNotifier> notifier;

  ~X11() {
    notifier.reset();
    if (display == nullptr)
      return;
    for (const XSyncAlarm a : {idleAlarm, returnAlarm}) {
      if (a != 0)
        XSyncDestroyAlarm(display, a);
    }
    XCloseDisplay(display);
  }

  // An alarm once the counter compares to `value` as `test` says; one event, then it rests
  // until it is set again.
  void Set(XSyncAlarm& alarm, XSyncTestType test, std::int64_t value) {
    XSyncAlarmAttributes a;
    std::memset(&a, 0, sizeof a);
    a.trigger.counter = idleTime;
    a.trigger.value_type = XSyncAbsolute;
    a.trigger.wait_value = ValueFrom(value);
    a.trigger.test_type = test;
    a.delta = ValueFrom(0);
    a.events = True;
    const unsigned long flags = XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType |
                                XSyncCADelta | XSyncCAEvents;
    if (alarm == 0)
      alarm = XSyncCreateAlarm(display, flags, &a);
    else
      XSyncChangeAlarm(display, alarm, flags, &a);
    XFlush(display);
  }

  void Drop(XSyncAlarm& alarm) {
    if (alarm == 0)
      return;
    XSyncDestroyAlarm(display, alarm);
    alarm = 0;
    XFlush(display);
  }
};

IdleWatch::IdleWatch(Handlers handlers, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)) {}

IdleWatch::~IdleWatch() = default;

std::optional<std::string> IdleWatch::Open() {
  // Under Wayland the X server (XWayland) does not see the input of native Wayland windows:
  // the compositor tells idle time, whichever Qt runs on.
  if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    return OpenWayland();
  if (qEnvironmentVariableIsEmpty("DISPLAY"))
    return "表示環境がありません";
  auto x = std::make_unique<X11>();
  x->display = XOpenDisplay(nullptr);
  if (x->display == nullptr)
    return "X サーバー " + qEnvironmentVariable("DISPLAY").toStdString() + " に接続できません";
  XSetErrorHandler(TellXError);
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!XSyncQueryExtension(x->display, &x->eventBase, &errorBase) ||
      !XSyncInitialize(x->display, &major, &minor))
    return std::string("X サーバーに SYNC 拡張がありません");
  int count = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(x->display, &count);
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(counters[i].name, "IDLETIME") == 0)
      x->idleTime = counters[i].counter;
  }
  if (counters != nullptr)
    XSyncFreeSystemCounterList(counters);
  if (x->idleTime == 0)
    return std::string("X サーバーに IDLETIME カウンターがありません");
  x->notifier =
      std::make_unique<QSocketNotifier>(ConnectionNumber(x->display), QSocketNotifier::Read);
  connect(x->notifier.get(), &QSocketNotifier::activated, this, &IdleWatch::ReadEvents);
  x11_ = std::move(x);
  return std::nullopt;
}

void IdleWatch::Watch(std::chrono::seconds after) {
  after_ = after;
  if (gnome_ || (!x11_ && !wayland_ && !unseen_ && after.count() > 0 && OpenGnome())) {
    WatchGnome();
    return;
  }
  if (wayland_ && !unseen_) {
    WatchWayland();
    return;
  }
  if (after.count() <= 0) {
    if (x11_) {
      x11_->Drop(x11_->idleAlarm);
      x11_->Drop(x11_->returnAlarm);
    }
    waitingForInput_ = false;
    return;
  }
  if (!x11_ && !wayland_ && !unseen_) {
    if (const std::optional<std::string> why = Open())
      unseen_.emplace(*why);
  }
  if (unseen_) {
    unseen_->Watch(after);
    return;
  }
  if (wayland_) {
    WatchWayland();
    return;
  }
  // While the return is awaited, the new time counts from the next input on.
  if (!waitingForInput_)
    x11_->Set(x11_->idleAlarm, XSyncPositiveComparison, after_.count());
  ReadEvents();
}

void IdleWatch::ReadEvents() {
  if (!x11_ || reading_)
    return;
  reading_ = true;
  Display* d = x11_->display;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type != x11_->eventBase + XSyncAlarmNotify)
      continue;
    const auto& alarm = reinterpret_cast<const XSyncAlarmNotifyEvent&>(event);
    if (alarm.state == XSyncAlarmDestroyed || after_.count() <= 0)
      continue;
    const std::int64_t idleMs = ValueOf(alarm.counter_value);
    if (alarm.alarm == x11_->idleAlarm && !waitingForInput_) {
      // Then the first input: the counter falls below where it stands now.
      waitingForInput_ = true;
      x11_->Set(x11_->returnAlarm, XSyncNegativeComparison, std::max<std::int64_t>(idleMs - 1, 0));
      if (handlers_.idle)
        handlers_.idle(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::milliseconds(idleMs)));
    } else if (alarm.alarm == x11_->returnAlarm && waitingForInput_) {
      waitingForInput_ = false;
      x11_->Set(x11_->idleAlarm, XSyncPositiveComparison, after_.count());
      if (handlers_.input)
        handlers_.input();
    }
  }
  reading_ = false;
}

}  // namespace hakarin::qt
