// The options dialog's OK on a program directory, through the real file system: opens the
// real dialog (which loads HK.ini, or creates it with the defaults), types the unit, picks
// the three choices and presses OK, as a user does. The crash-state checker traces it.
//
//   options_save DIR UNIT START END DISPLAY
//
// START and END are the option buttons' names (optnStaSute, optnEndAge, ...), DISPLAY is
// optnSubete or optnItibu. Runs on any Qt platform; the tests use "offscreen". Exits 0
// when the dialog saved and closed, 1 when it showed a message instead (printed on
// stderr), 2 on bad arguments.
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>

#include "core/main_module.h"
#include "forms/options_dialog.h"
#include "platform/os.h"
#include "qt/form_widget.h"

namespace {

bool Pick(hakarin::qt::FormWidget& form, const char* name) {
  auto* option = qobject_cast<QRadioButton*>(form.control(name));
  if (option == nullptr)
    return false;
  option->click();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s DIR UNIT START END DISPLAY\n", argv[0]);
    return 2;
  }
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  hakarin::platform::SystemClock clock;
  hakarin::platform::OsFileSystem fs;
  hakarin::MainModule module(argv[1], clock, fs);
  bool boxShown = false;
  QPointer<hakarin::qt::FormWidget> form =
      hakarin::qt::OpenForm(hakarin::forms::OptionsDialog::kName, module, nullptr,
                            [&](const hakarin::forms::BoxRequest& r) {
                              std::fprintf(stderr, "options_save: %s\n", r.prompt.c_str());
                              boxShown = true;
                              return hakarin::forms::BoxAnswer::kOk;
                            });
  form->show();
  qobject_cast<QComboBox*>(form->control("combTani"))->setEditText(QString::fromLocal8Bit(argv[2]));
  for (const int i : {3, 4, 5}) {
    if (!Pick(*form, argv[i])) {
      std::fprintf(stderr, "options_save: no option button %s\n", argv[i]);
      return 2;
    }
  }
  auto* ok = qobject_cast<QPushButton*>(form->control("comdok"));
  if (ok == nullptr)
    return 2;
  ok->click();
  // A saved dialog closes and deletes itself.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (boxShown || !form.isNull())
    return 1;
  return 0;
}
