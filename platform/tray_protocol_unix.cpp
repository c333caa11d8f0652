/*
 * Chooses a new icon's protocol by whether a StatusNotifierItem host is registered at the call.
 */
#include "platform/status_notifier.h"
#include "platform/tray_protocol.h"

namespace hakarin::platform {

TrayProtocol ProtocolOfNewIcon() {
  return IsStatusNotifierHostRegistered() ? TrayProtocol::kStatusNotifierItem
                                          : TrayProtocol::kMouseEvents;
}

}  // namespace hakarin::platform
