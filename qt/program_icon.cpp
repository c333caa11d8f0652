#include "qt/program_icon.h"

#include <QImage>
#include <QImageReader>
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

// A picture of the resources, read by Qt's own reader of its format. Left to find the
// reader itself, QImageReader asks every image plug-in installed whether it reads the
// format (loading each, and the JPEG library with one) before it comes to its own.
QPixmap ReadPicture(const QString& path, const char* format) {
  QImageReader reader(path, format);
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

}  // namespace

QPixmap ProgramIconPixmap() {
  RegisterResources();
  return ReadPicture(QStringLiteral(":/hakarin/hakarin.xpm"), "xpm");
}

QIcon ProgramIcon() {
  QIcon icon(ProgramIconPixmap());
  for (const int size : kOtherSizes)
    icon.addPixmap(ReadPicture(QStringLiteral(":/hakarin/icons/hakarin-%1.png").arg(size), "png"));
  return icon;
}

}  // namespace hakarin::qt
