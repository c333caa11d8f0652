// The program's hidden main window. While it exists the program is running; when it is
// unloaded it records END.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "core/main_module.h"

namespace hakarin {

class FormInitForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kTitle = "forminitform";

  explicit FormInitForm(MainModule& module, QWidget* parent = nullptr);
  ~FormInitForm() override;

  // Prepares the window; it is never shown.
  void FormLoad();
  // Records END. Runs once: later calls do nothing.
  void FormUnload();
  bool isUnloaded() const { return unloaded_; }

  MainModule& module() { return module_; }

  // Tells the user that a record could not be saved. Replaceable, so tests never block.
  using FailureReporter = std::function<void(const QString& message)>;
  void setFailureReporter(FailureReporter r) { reportFailure_ = std::move(r); }
  void ReportRecordFailure(const Status& st);

 private:
  MainModule& module_;
  bool unloaded_ = false;
  FailureReporter reportFailure_;
};

// The message shown when a record could not be saved.
QString RecordFailureMessage(const Status& st);

}  // namespace hakarin
