// The way a later start of the program hands a command to the instance that runs from
// the same directory. On Linux it is a name on the session bus, one per directory of
// logs (as the instance lock is one per directory): instance_channel_dbus.cpp. The Windows
// program has no channel of its own: its hidden tray window takes the command as
// WM_COPYDATA (win32/instance_command.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/types.h"

namespace hakarin::qt {

class InstanceChannel {
 public:
  // Takes a command word that arrived; false when it names no command (the sender is then
  // told so). Runs on the event loop's thread, while the sender waits for the answer, so
  // a command that may wait on the user must be run later: posted to the event loop, which
  // answers the sender once it has come to the command.
  using Handler = std::function<bool(std::string_view word)>;

  InstanceChannel() = default;
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;
  virtual ~InstanceChannel() = default;

  struct Opened {
    std::unique_ptr<InstanceChannel> channel;  // null when the instance cannot be reached
    // Why it cannot be reached, when a user should know; empty when there is simply no way
    // here (no session bus).
    std::string error;
  };
  // Starts taking the commands of later starts for the instance of `dir`, whose instance
  // lock is held on `lockedDirectory` (InstanceLock::directoryHandle): a sender is handed
  // that descriptor as the proof that it reaches the instance.
  static Opened Listen(const std::filesystem::path& dir, std::intptr_t lockedDirectory,
                       Handler handler);

  // Hands `word` to the instance of `dir`; waits up to `wait` for it to listen (it may be
  // starting still) while `instanceRuns` says that an instance holds the directory. One
  // that is ending has stopped listening: the wait goes on until it has gone, and ends
  // with an error when `instanceRuns` says so. Ok once the instance has taken the command;
  // an error when whatever holds the instance's name cannot prove that it holds the
  // directory's lock.
  static Status Send(const std::filesystem::path& dir, std::string_view word,
                     std::chrono::milliseconds wait, const std::function<bool()>& instanceRuns);
};

}  // namespace hakarin::qt
