#include "core/text_file.h"

namespace hakarin {

TextFileHandle::~TextFileHandle() {
  // A handle dropped while open for output never replaces its target.
  Discard();
}

void TextFileHandle::Discard() {
  if (mode_ == Mode::kOutput) {
    // The new file is thrown away, so a failure to close it changes nothing.
    static_cast<void>(fs_.Close(temp_));
    fs_.Remove(temp_.path);
  }
  if (mode_ != Mode::kInput) {
    mode_ = Mode::kClosed;
    data_.clear();
  }
}

bool TextFileHandle::OpenForInput(const std::filesystem::path& path) {
  // Callers close a handle before they open it again; this only keeps one file open.
  static_cast<void>(Close());
  data_.clear();
  lastInput_ = fs_.ReadAll(path, data_);
  if (lastInput_ != ReadOutcome::kOk) {
    data_.clear();
    return false;
  }
  mode_ = Mode::kInput;
  return true;
}

bool TextFileHandle::OpenForOutput(const std::filesystem::path& path) {
  static_cast<void>(Close());  // as in OpenForInput
  data_.clear();
  target_ = path;
  temp_ = TempFile{};
  openError_ = fs_.CreateTemp(path, temp_, FileOwner::kUser);
  mode_ = openError_ ? Mode::kOutput : Mode::kOutputFailed;
  return openError_.ok();
}

void TextFileHandle::Write(std::string_view bytes) {
  if (mode_ == Mode::kOutput)
    data_.append(bytes);
}

Status TextFileHandle::Close() {
  Status st;
  switch (mode_) {
    case Mode::kClosed:
    case Mode::kInput:
      break;
    case Mode::kOutput:
      st = CommitTempFile(fs_, temp_, target_, data_);
      break;
    case Mode::kOutputFailed:
      st = openError_;
      break;
  }
  mode_ = Mode::kClosed;
  data_.clear();
  return st;
}

}  // namespace hakarin
