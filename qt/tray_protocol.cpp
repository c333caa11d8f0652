/*
 * Decides on every call afresh, by whether a StatusNotifierItem host is registered right then.
 */
#include "qt/tray_protocol.h"
#include "qt/status_notifier.h"

namespace hakarin::qt {

TrayProtocol ProtocolOfNewIcon() {
  return IsStatusNotifierHostRegistered() ? TrayProtocol::kStatusNotifierItem
                                          : TrayProtocol::kMouseEvents;
}

}  // namespace hakarin::qt
