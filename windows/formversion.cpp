#include "windows/formversion.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStringList>

#include "windows/form_geometry.h"
#include "windows/form_label.h"
#include "windows/program_icon.h"

#ifndef HAKARIN_AUTHOR_EMAIL
#error "HAKARIN_AUTHOR_EMAIL, _URL, _YEAR and _NAME come from the build (CMake cache variables)"
#endif

namespace hakarin {
namespace {

// Client area and controls, in twips.
constexpr int kClientWidth = 5160;
constexpr int kClientHeight = 3120;

template <typename Label = QLabel>
Label* AddLabel(QWidget* parent, const char* name, const QString& text, QRect twipsRect,
                double pointSize, bool bold) {
  auto* l = new Label(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(twipsRect);
  l->setFont(forms::FormFont(pointSize, bold));
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

void SetTextColour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  w->setPalette(p);
}

}  // namespace

AuthorInfo BuildAuthorInfo() {
  return {QString::fromUtf8(HAKARIN_AUTHOR_EMAIL), QString::fromUtf8(HAKARIN_AUTHOR_URL),
          QString::fromUtf8(HAKARIN_AUTHOR_YEAR), QString::fromUtf8(HAKARIN_AUTHOR_NAME)};
}

QString VersionText(const AuthorInfo& author) {
  const QStringList lines{
      QStringLiteral("このソフトウェアはフリーソフトです"),
      QStringLiteral("E-Mail : ") + author.email,
      QStringLiteral("web URL : ") + author.url,
      author.year + QLatin1Char(' ') + author.name,
  };
  return lines.join(QLatin1Char('\r'));
}

FormVersion::FormVersion(QWidget* owner, AuthorInfo author)
    // A fixed frame with a title and nothing else in it: no close box, no minimise or
    // maximise button. Owned by the hidden tray window, so it stays out of the task bar.
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      author_(std::move(author)) {
  setObjectName(QString::fromLatin1(kName));
  setWindowTitle(QStringLiteral("ＨＫＲについて"));
  setFixedSize(forms::TwipsToPixels(kClientWidth), forms::TwipsToPixels(kClientHeight));
  // The button-face colour behind everything.
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::Button));
  setPalette(p);
  setAutoFillBackground(true);

  QLabel* title1 = AddLabel(this, "lablTitle1", QStringLiteral("Hakarin"),
                            forms::TwipsRect(600, 360, 4575, 495), 26.25, true);
  SetTextColour(title1, QColor(0, 0, 255));

  QLabel* title2 =
      AddLabel(this, "lablTytle2", QStringLiteral("Ver") + QStringLiteral(HAKARIN_VERSION),
               forms::TwipsRect(3360, 840, 1575, 495), 21.75, true);
  SetTextColour(title2, QColor(255, 0, 255));
  title2->setAutoFillBackground(true);  // opaque, in the window's colour

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setGeometry(forms::TwipsRect(120, 360, 480, 480));
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture->setPixmap(ProgramIconPixmap());

  lablversion_ = AddLabel<forms::FormLabel>(this, "lablversion", QString(),
                                            forms::TwipsRect(240, 1440, 4695, 975), 12, false);
  lablversion_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
  ok->setObjectName(QStringLiteral("cmndOk"));
  ok->setGeometry(forms::TwipsRect(1800, 2520, 1455, 375));
  ok->setFont(forms::FormFont(12));
  connect(ok, &QPushButton::clicked, this, &FormVersion::CmndOkClick);

  FormLoad();
}

FormVersion::~FormVersion() = default;

void FormVersion::FormLoad() {
  // Making the native window first lets the window system tell its frame, where it can
  // before the window is mapped, so the centring uses the outer size.
  winId();
  forms::CentreOnScreen(*this);
  versionText_ = VersionText(author_);
  lablversion_->setText(forms::LabelLines(versionText_));
}

void FormVersion::CmndOkClick() {
  setAttribute(Qt::WA_DeleteOnClose);
  close();
}

}  // namespace hakarin
