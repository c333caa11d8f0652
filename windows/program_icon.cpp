#include "windows/program_icon.h"

#include <QString>

// The resources live in a static library: register them before the first use.
static void InitProgramResources() {
  Q_INIT_RESOURCE(hakarin);
}

namespace hakarin {

QPixmap ProgramIconPixmap() {
  static const bool registered = (InitProgramResources(), true);
  (void)registered;
  return QPixmap(QStringLiteral(":/hakarin/hakarin.xpm"));
}

QIcon ProgramIcon() {
  return QIcon(ProgramIconPixmap());
}

}  // namespace hakarin
