#include "windows/forminitform.h"

#include <cstdio>

namespace hakarin {

QString RecordFailureMessage(const Status& st) {
  return QStringLiteral("使用記録を保存できませんでした。\n") + QString::fromStdString(st.message());
}

FormInitForm::FormInitForm(MainModule& module, QWidget* parent)
    : QWidget(parent), module_(module) {
  setObjectName(kTitle);
  setWindowTitle(kTitle);
  reportFailure_ = [](const QString& message) {
    std::fprintf(stderr, "hakarin: %s\n", message.toLocal8Bit().constData());
  };
}

FormInitForm::~FormInitForm() = default;

void FormInitForm::FormLoad() { setVisible(false); }

void FormInitForm::FormUnload() {
  if (unloaded_) return;
  unloaded_ = true;
  const Status st = module_.RecordUsageEvent(kEnd);
  if (!st) ReportRecordFailure(st);
}

void FormInitForm::ReportRecordFailure(const Status& st) {
  if (reportFailure_) reportFailure_(RecordFailureMessage(st));
}

}  // namespace hakarin
