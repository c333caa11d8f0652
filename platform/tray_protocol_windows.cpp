#include "platform/tray_protocol.h"

namespace hakarin::platform {

// The shell's notification area reports the mouse messages of the icon itself.
TrayProtocol ProtocolOfNewIcon() {
  return TrayProtocol::kMouseEvents;
}

}  // namespace hakarin::platform
