// The folder a save dialog starts in, the desktop's and Qt's own alike: the documents
// folder, else the home folder; never the working directory the program was started in.
#include "qt/save_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>

#include "tests/qt/tray_fixture.h"
#include "tests/support/temp_dir.h"

namespace hakarin::qt {
namespace {

TEST(SaveStartFolder, DocumentsWhereThereIsAFolderElseHome) {
  test::TestApp();
  const test::TempDir home;
  const QByteArray oldHome = qgetenv("HOME");
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", QByteArray::fromStdString(home.path().string()));
  qunsetenv("XDG_CONFIG_HOME");
  const QString homePath = QString::fromStdString(home.path().string());
  EXPECT_EQ(QDir(SaveStartFolder()), QDir(homePath));
  std::filesystem::create_directory(home.path() / "Documents");
  EXPECT_EQ(QDir(SaveStartFolder()), QDir(homePath + QStringLiteral("/Documents")));
  // The folder named in user-dirs.dirs, where the desktop keeps it elsewhere.
  std::filesystem::create_directories(home.path() / ".config");
  std::filesystem::create_directory(home.path() / "書類");
  test::WriteBytes(home.path() / ".config" / "user-dirs.dirs",
                   "XDG_DOCUMENTS_DIR=\"$HOME/書類\"\n");
  EXPECT_EQ(QDir(SaveStartFolder()), QDir(homePath + QStringLiteral("/書類")));
  qputenv("HOME", oldHome);
  if (!oldConfig.isNull())
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

}  // namespace
}  // namespace hakarin::qt
