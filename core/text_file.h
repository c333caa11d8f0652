// One handle on a text file of the record store: read whole at open, or written to a new
// file beside the target that replaces it when the handle is closed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/file_system.h"
#include "core/types.h"

namespace hakarin {

class TextFileHandle {
 public:
  explicit TextFileHandle(FileSystem& fs) : fs_(fs) {}
  TextFileHandle(const TextFileHandle&) = delete;
  TextFileHandle& operator=(const TextFileHandle&) = delete;
  ~TextFileHandle();

  // Opens `path` for reading; false (and nothing open) when it cannot be read.
  [[nodiscard]] bool OpenForInput(const std::filesystem::path& path);
  // Opens `path` for writing. The old file stays untouched until Close commits the new
  // contents. False when the new file cannot be created; the writes that follow are then
  // dropped and Close reports the failure.
  [[nodiscard]] bool OpenForOutput(const std::filesystem::path& path);
  // Appends to the new contents; does nothing unless open for output.
  void Write(std::string_view bytes);
  // Closes the handle. For output: flushes the new contents to disk and puts them in place
  // of the old file. Returns the failure of the open or of the commit, if any.
  Status Close();

  // Closes a handle open for output without touching the target: the new file is removed.
  void Discard();

  bool IsOpenForInput() const { return mode_ == Mode::kInput; }
  // The new contents written so far while open for output; empty otherwise.
  std::string_view pending() const { return mode_ == Mode::kOutput ? data_ : std::string_view(); }
  // How the last OpenForInput went, and for a file that cannot be read, why.
  const ReadResult& lastInput() const { return lastInput_; }
  // The bytes of the file open for input; empty when none is.
  std::string_view contents() const { return mode_ == Mode::kInput ? data_ : std::string_view(); }

 private:
  enum class Mode { kClosed, kInput, kOutput, kOutputFailed };

  FileSystem& fs_;
  Mode mode_ = Mode::kClosed;
  ReadResult lastInput_;
  std::string data_;  // file contents read, or new contents to write
  TempFile temp_;
  std::filesystem::path target_;
  Status openError_;
};

}  // namespace hakarin
