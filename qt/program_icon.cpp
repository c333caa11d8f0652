#include "qt/program_icon.h"

#include <QString>

// The resources live in a static library: register them before the first use.
static void InitProgramResources() {
  Q_INIT_RESOURCE(hakarin);
}

namespace hakarin::qt {
namespace {

void RegisterResources() {
  static const bool registered = (InitProgramResources(), true);
  (void)registered;
}

constexpr int kOtherSizes[] = {16, 22, 24, 48, 64};

}  // namespace

QPixmap ProgramIconPixmap() {
  RegisterResources();
  return QPixmap(QStringLiteral(":/hakarin/hakarin.xpm"));
}

QIcon ProgramIcon() {
  QIcon icon(ProgramIconPixmap());
  for (const int size : kOtherSizes)
    icon.addFile(QStringLiteral(":/hakarin/icons/hakarin-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace hakarin::qt
