#include "platform/window_frame.h"

namespace hakarin::platform {

// Windows gives a window its frame as it is created: Qt's frame geometry has it already.
std::optional<QMargins> FrameBeforeShowing(QWindow&) {
  return std::nullopt;
}

}  // namespace hakarin::platform
