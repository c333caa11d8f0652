// The about window: its frame, controls, fonts, colours, text and centring.
#include "windows/formversion.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>

#include "tests/windows/tray_fixture.h"
#include "windows/form_geometry.h"
#include "windows/form_label.h"
#include "windows/program_icon.h"

namespace hakarin {
namespace {

using test::Settle;

// Checks the about window as built, by reading its Qt properties, and separately the text function
// and the program icon it uses. The window tests get a fresh owner widget and form from this
// fixture, look controls up by object name and compare geometry, fonts, colours and text with
// fixed expectations. The WithApp base is constructed before the members, so the QApplication
// exists by the time the widgets are made. The tests outside the fixture have no such base, so
// those that need the application call TestApp() themselves.
class FormVersionTest : public ::testing::Test, protected test::WithApp {
 protected:
  QWidget owner;
  // Not an owning pointer: the form is a child of `owner`, which deletes it at the end of a test
  // unless it is gone already. QPointer turns null when the form is destroyed, and the OK button
  // test relies on that.
  QPointer<FormVersion> form = new FormVersion(&owner);

  template <typename T>
  T* Control(const char* name) {
    // Searches the whole tree below the form and gives null when the name or the type does not
    // match. The ASSERT_ macros need a function returning void, so a miss is only recorded here
    // and callers must check for null before using the result.
    T* c = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
};

TEST_F(FormVersionTest, FixedFrameWithATitleOnlyAndOwnedByTheCaller) {
  EXPECT_EQ(form->objectName(), "formversion");
  EXPECT_EQ(form->windowTitle(), "ＨＫＲについて");
  EXPECT_TRUE(form->isWindow());
  EXPECT_EQ(form->parentWidget(), &owner);   // owned: no task-bar button of its own
  // There are 15 twips to a pixel at 96 dots per inch: 5160 / 15 = 344 and 3120 / 15 = 208.
  EXPECT_EQ(form->size(), QSize(344, 208));  // 5160 x 3120 twips
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  const Qt::WindowFlags f = form->windowFlags();
  EXPECT_TRUE(f.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(f.testFlag(Qt::WindowTitleHint));
  for (const Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint,
                                    Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint}) {
    EXPECT_FALSE(f.testFlag(hint)) << hint;
  }
  EXPECT_FALSE(form->isVisible());  // loaded, not shown: the caller shows it
}

// One expected control, with its rectangle in twips as x, y, width, height. A null `text` means
// the text is not compared.
struct ControlCase {
  const char* name;
  QString text;
  QRect twips;
  double points;
  bool bold;
};

TEST_F(FormVersionTest, ControlsSitAtTheirTwipsWithTheirFontsAndTexts) {
  const ControlCase cases[] = {
      {"lablTitle1", QStringLiteral("Hakarin"), {600, 360, 4575, 495}, 26.25, true},
      {"lablTytle2", QStringLiteral("Ver0.3"), {3360, 840, 1575, 495}, 21.75, true},
      {"lablversion", QString(), {240, 1440, 4695, 975}, 12, false},
      {"cmndOk", QStringLiteral("ＯＫ"), {1800, 2520, 1455, 375}, 12, false},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* w = Control<QWidget>(c.name);
    // Ends the whole test, not just this row, so later rows go unchecked after a missing control.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(),
              forms::TwipsRect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()));
    EXPECT_EQ(w->font().pointSizeF(), c.points);
    EXPECT_EQ(w->font().bold(), c.bold);
    // This is the family asked for, which stays the same where the face is not installed;
    // QFontInfo tells which one is really used.
    EXPECT_EQ(w->font().families().value(0), "ＭＳ Ｐゴシック");
    if (!c.text.isNull()) {
      // Rows mix labels and a button, so the cast that does not fit gives null and its check is
      // skipped.
      if (auto* l = qobject_cast<QLabel*>(w)) {
        EXPECT_EQ(l->text(), c.text);
      }
      if (auto* b = qobject_cast<QPushButton*>(w)) {
        EXPECT_EQ(b->text(), c.text);
      }
    }
  }
  QLabel* picture = Control<QLabel>("Image1");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->geometry(), forms::TwipsRect(120, 360, 480, 480));
  EXPECT_EQ(picture->pixmap().size(), QSize(32, 32));  // natural size
  EXPECT_EQ(picture->pixmap().toImage(), ProgramIconPixmap().toImage());
}

TEST_F(FormVersionTest, MissingFaceFallsBackToAMetricCompatibleJapaneseSans) {
  // "ＭＳ Ｐゴシック" is not on Linux; IPA P Gothic (installed by scripts/deps.sh) has its
  // metrics, so the four lines fit their label as they do on Windows.
  QLabel* text = Control<QLabel>("lablversion");
  ASSERT_NE(text, nullptr);
  const QString family = QFontInfo(text->font()).family();
  EXPECT_TRUE(family == "ＭＳ Ｐゴシック" || family == "MS PGothic" || family == "IPAPGothic" ||
              family == "IPA Pゴシック")
      << family.toStdString();
  EXPECT_FALSE(QFontInfo(text->font()).fixedPitch());
  // One line every em, as the designed face has it: the four lines fill 64 of the label's
  // 65 pixels whichever face stands in.
  auto* lines = qobject_cast<forms::FormLabel*>(text);
  ASSERT_NE(lines, nullptr);
  // 12 x 96 / 72 = 16 pixels.
  EXPECT_EQ(lines->linePitch(), 16);  // 12 pt at 96 dots per inch
  EXPECT_LE(4 * lines->linePitch(), text->height());
  QLabel* title = Control<QLabel>("lablTitle1");
  ASSERT_NE(title, nullptr);
  // The em of the title is 35 pixels (26.25 x 96 / 72), more than the label's 33 (495 / 15), so
  // only the part above the baseline is required to fit.
  EXPECT_LE(QFontMetrics(title->font()).ascent(), title->height());
}

TEST_F(FormVersionTest, ColoursAndAlignment) {
  QLabel* title1 = Control<QLabel>("lablTitle1");
  QLabel* title2 = Control<QLabel>("lablTytle2");
  QLabel* text = Control<QLabel>("lablversion");
  ASSERT_TRUE(title1 && title2 && text);
  EXPECT_EQ(title1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(title2->palette().color(QPalette::WindowText), QColor(255, 0, 255));
  // Compared with the application's palette rather than a fixed colour, so the check holds under
  // whatever theme is running.
  EXPECT_EQ(text->palette().color(QPalette::WindowText),
            QApplication::palette().color(QPalette::WindowText));
  EXPECT_FALSE(title1->autoFillBackground());  // transparent
  EXPECT_FALSE(text->autoFillBackground());
  EXPECT_TRUE(title2->autoFillBackground());
  EXPECT_EQ(form->palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button));
  EXPECT_TRUE(title1->alignment().testFlag(Qt::AlignLeft));
  EXPECT_TRUE(title2->alignment().testFlag(Qt::AlignLeft));
  EXPECT_TRUE(text->alignment().testFlag(Qt::AlignHCenter));
}

TEST(VersionText, FourLinesJoinedByCarriageReturnsOnly) {
  const AuthorInfo a{QStringLiteral("a@b.example"), QStringLiteral("https://b.example/"),
                     QStringLiteral("1999"), QStringLiteral("作者 名")};
  EXPECT_EQ(VersionText(a), QStringLiteral("このソフトウェアはフリーソフトです\r"
                                           "E-Mail : a@b.example\r"
                                           "web URL : https://b.example/\r"
                                           "1999 作者 名"));
}

TEST_F(FormVersionTest, LoadSetsTheBuildsAuthorTextShownAsFourLines) {
  const QString raw = form->versionText();
  EXPECT_FALSE(raw.contains('\n'));
  const QStringList lines = raw.split('\r');
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "このソフトウェアはフリーソフトです");
  // The prefix is 9 characters long, and 10 on the next line, so a greater size means that some
  // value follows it.
  EXPECT_TRUE(lines[1].startsWith("E-Mail : ") && lines[1].size() > 9);
  EXPECT_TRUE(lines[2].startsWith("web URL : ") && lines[2].size() > 10);
  // The build's own values are not known here, so only the shape is checked: four digits, one
  // space, then a character that is not a space.
  EXPECT_TRUE(QRegularExpression("^[0-9]{4} \\S").match(lines[3]).hasMatch())
      << lines[3].toStdString();
  QLabel* text = Control<QLabel>("lablversion");
  ASSERT_NE(text, nullptr);
  // The stored text separates its lines with carriage returns and the label with line feeds; split
  // each by its own separator, they must give the same four lines.
  EXPECT_EQ(text->text().split('\n'), lines);
}

TEST_F(FormVersionTest, CentredOnTheScreenAtLoad) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The positions below hold only for this screen: 800 pixels x 15 = 12000 twips.
  ASSERT_EQ(screen.size(), QSize(800, 800));  // the offscreen platform's screen
  // The offscreen platform frames every window with 2 pixels: the outer size is 348 x 212
  // pixels, 5220 x 3180 twips, and it is the outer size that is centred.
  ASSERT_EQ(form->frameGeometry().size(), QSize(348, 212));
  // (12000 - 5220) / 2 = 3390 twips, (12000 - 3180) / 2 = 4410 twips.
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(226, 294));
}

TEST_F(FormVersionTest, OkUnloadsTheWindow) {
  form->show();
  QPushButton* ok = Control<QPushButton>("cmndOk");
  ASSERT_NE(ok, nullptr);
  ok->click();
  // Runs the pending events and deferred deletions, so a form deleted through deleteLater() is
  // gone before the check. `ok` must not be used after this.
  Settle();
  EXPECT_TRUE(form.isNull());
}

TEST(ProgramIcon, ThirtyTwoSquareInSixteenColours) {
  test::TestApp();
  const QImage image = ProgramIconPixmap().toImage();
  ASSERT_EQ(image.size(), QSize(32, 32));
  QSet<QRgb> colours;
  bool transparent = false;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb px = image.pixel(x, y);
      // Fully clear pixels are left out of the count. QRgb includes alpha, so one colour at two
      // opacities would count twice.
      if (qAlpha(px) == 0) {
        transparent = true;
      } else {
        colours.insert(px);
      }
    }
  }
  EXPECT_LE(colours.size(), 16);
  EXPECT_GE(colours.size(), 4);  // a picture, not a blank
  EXPECT_TRUE(transparent);      // round, on a clear background
}

TEST(ProgramIcon, DrawnAtEverySizeHostsAskForThePictureAtThirtyTwo) {
  test::TestApp();
  const QIcon icon = ProgramIcon();
  const QList<QSize> sizes = icon.availableSizes();
  for (const int n : {16, 22, 24, 32, 48, 64}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(sizes.contains(QSize(n, n)));
    // Asked for a size it has, the icon gives that drawing as it is, not a scaled one.
    const QImage image = icon.pixmap(QSize(n, n)).toImage();
    ASSERT_EQ(image.size(), QSize(n, n));
    // A missing resource loads as a null image, which then fails the comparison.
    const QImage drawn = n == 32 ? ProgramIconPixmap().toImage()
                                 : QImage(QStringLiteral(":/hakarin/icons/hakarin-%1.png").arg(n));
    // QImage equality also depends on the pixel format, so both sides are brought to the same one
    // first.
    EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32),
              drawn.convertToFormat(QImage::Format_ARGB32));
  }
}

}  // namespace
}  // namespace hakarin
