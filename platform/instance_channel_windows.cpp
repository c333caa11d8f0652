#include "platform/instance_channel.h"

namespace hakarin::platform {

// Not carried on Windows yet: there the hidden tray window is to take the commands of
// later starts. Until then a later start says so and ends.

InstanceChannel::Opened InstanceChannel::Listen(const std::filesystem::path&, Handler) {
  return {};
}

Status InstanceChannel::Send(const std::filesystem::path&, std::string_view,
                             std::chrono::milliseconds) {
  return Status::Error("このシステムでは、起動中のＨＫＲにコマンドを渡せません");
}

}  // namespace hakarin::platform
