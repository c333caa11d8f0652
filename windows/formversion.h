// The about window: the program's title, version, icon and the author's contact data.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace hakarin {

// The author's contact data, settings of the build.
struct AuthorInfo {
  QString email;
  QString url;
  QString year;
  QString name;
};
AuthorInfo BuildAuthorInfo();

// The four lines of the about text, joined by single carriage returns.
QString VersionText(const AuthorInfo& author);

class FormVersion : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kName = "formversion";

  // Loads the window: builds its controls and runs FormLoad. It is not shown yet.
  explicit FormVersion(QWidget* owner = nullptr, AuthorInfo author = BuildAuthorInfo());
  ~FormVersion() override;

  // Centres the window and sets the about text.
  void FormLoad();
  // OK: unloads (closes and destroys) the window.
  void CmndOkClick();

  // The about text as set at load, carriage returns and all.
  const QString& versionText() const { return versionText_; }

 private:
  AuthorInfo author_;
  QString versionText_;
  QLabel* lablversion_ = nullptr;
};

}  // namespace hakarin
