// The smallest Qt 6 tray program: an application, one tray icon, the event loop. The
// baseline of the whole-process figures (bench/whole_process.py).
//
//   min_tray [MARKER]
//
// With MARKER it first writes that file, at the point of main where hakarin records START,
// so the time from exec to a file on disk can be set side by side.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
  if (argc > 1) {
    const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      [[maybe_unused]] const ssize_t n = ::write(fd, "1\r\n", 3);
      ::close(fd);
    }
  }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QPixmap pixmap(16, 16);
  pixmap.fill(QColor(0, 120, 200));
  QSystemTrayIcon icon{QIcon(pixmap)};
  icon.setToolTip(QStringLiteral("min_tray"));
  icon.show();
  return QApplication::exec();
}
