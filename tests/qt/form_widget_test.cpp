// The windows as the Qt back end makes them from their descriptions: the window's frame,
// size, font and owner; each control's widget, place, font, text and colours as described;
// the tab order; captions that fit their controls with the fonts installed here; the
// centring by the outer size; and what a user does with the real widgets.
#include "qt/form_widget.h"
#include "qt/picture_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTest>

#include "forms/controls.h"
#include "forms/formdays.h"
#include "forms/formjoho.h"
#include "forms/formoption.h"
#include "forms/forms.h"
#include "forms/formversion.h"
#include "forms/geometry.h"
#include "qt/form_geometry.h"
#include "qt/form_label.h"
#include "qt/program_icon.h"
#include "tests/forms/sized_texts.h"
#include "tests/qt/tray_fixture.h"

namespace hakarin {
namespace {

using forms::Control;
using forms::ControlKind;
using test::JanuaryPairs;
using test::Settle;

class QtFormTest : public test::FormTest, protected test::WithApp {
 protected:
  ~QtFormTest() override {
    delete window.data();
    Settle();
  }
  qt::FormWidget& OpenQt(std::string_view name) {
    window = qt::OpenForm(name, module, &owner, boxes.Function());
    window->show();
    return *window;
  }
  template <typename T>
  T* Widget(const char* name) {
    auto* w = qobject_cast<T*>(window->control(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  QWidget owner;
  QPointer<qt::FormWidget> window;
};

class EachQtForm : public QtFormTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    WriteLog("202601", JanuaryPairs(1));  // so that the report opens without a box
    // The days window as it is made while a target is set.
    if (std::string_view(GetParam()) == kDaysWithTarget) {
      module.UseProgramSettings({.targetMinutes = 480});
      OpenQt(forms::FormDays::kName);
      return;
    }
    OpenQt(GetParam());
  }
  static constexpr const char* kDaysWithTarget = "formdays+target";
  const forms::FormDescription& form() const { return window->description(); }
};

TEST_P(EachQtForm, TheWindowIsFixedAndFramedAsItsStyleSays) {
  const forms::FormDescription& f = form();
  qt::FormWidget& w = *window;
  EXPECT_EQ(w.objectName().toStdString(), f.name);
  EXPECT_EQ(w.windowTitle().toStdString(), f.caption);
  EXPECT_TRUE(w.isWindow());
  EXPECT_EQ(w.size(), QSize(qt::TwipsToPixels(f.clientWidth), qt::TwipsToPixels(f.clientHeight)));
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  // Owned by the window that opened it unless it has its own button in the task bar.
  EXPECT_EQ(w.parentWidget(), f.style.taskBar ? nullptr : &owner);
  const Qt::WindowFlags flags = w.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), f.style.closeBox);
  EXPECT_EQ(flags.testFlag(Qt::WindowSystemMenuHint), f.style.closeBox);
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(flags.testFlag(Qt::WindowStaysOnTopHint), f.style.topmost);
  EXPECT_FALSE(w.isModal());
  EXPECT_TRUE(w.testAttribute(Qt::WA_DeleteOnClose));
  // Its own icon at every size, whoever owns it.
  EXPECT_EQ(w.windowIcon().availableSizes(), qt::ProgramIcon().availableSizes());
  // Asked to grow to the screen (Qt's title bars on Wayland offer it), it keeps its size.
  for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
    w.setWindowState(state);
    Settle();
    EXPECT_EQ(w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen), Qt::WindowNoState)
        << state;
    EXPECT_EQ(w.size(), QSize(qt::TwipsToPixels(f.clientWidth), qt::TwipsToPixels(f.clientHeight)));
  }
  EXPECT_EQ(w.font().families().value(0), "ＭＳ Ｐゴシック");
  EXPECT_EQ(w.font().pointSizeF(), f.font.points);
  EXPECT_EQ(w.font().bold(), f.font.bold);
}

TEST_P(EachQtForm, EachControlIsTheWidgetItsDescriptionSays) {
  for (const Control& c : form().controls) {
    SCOPED_TRACE(c.name);
    QWidget* w = window->control(c.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName().toStdString(), c.name);
    ASSERT_NE(w->parentWidget(), nullptr);
    EXPECT_EQ(w->parentWidget()->objectName().toStdString(),
              c.frame.empty() ? form().name : c.frame);
    EXPECT_EQ(w->geometry(), qt::TwipsRect(c.rect));
    const forms::Font font = c.font.value_or(form().font);
    EXPECT_EQ(w->font().families().value(0), "ＭＳ Ｐゴシック");
    EXPECT_EQ(w->font().pointSizeF(), font.points);
    EXPECT_EQ(w->font().bold(), font.bold);
    switch (c.kind) {
      case ControlKind::kLabel: {
        auto* l = qobject_cast<QLabel*>(w);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(qobject_cast<qt::FormLabel*>(w) != nullptr, c.multiLine);
        EXPECT_EQ(l->frameShape(), c.border ? QFrame::Box : QFrame::NoFrame);
        EXPECT_EQ(l->autoFillBackground(), c.fill.has_value());
        const Qt::Alignment h = l->alignment() & Qt::AlignHorizontal_Mask;
        EXPECT_EQ(h, c.align == forms::Align::kTopLeft ? Qt::AlignLeft : Qt::AlignHCenter);
        EXPECT_EQ((l->alignment() & Qt::AlignVertical_Mask) == Qt::AlignVCenter,
                  c.align == forms::Align::kMiddleCentre);
        // (While enabled: a disabled label is drawn in the colour of disabled text.)
        if (c.text.kind == forms::Colour::Kind::kRgb) {
          EXPECT_EQ(l->palette().color(QPalette::Active, QPalette::WindowText),
                    QColor(c.text.red, c.text.green, c.text.blue));
        } else {
          EXPECT_EQ(l->palette().color(QPalette::Active, QPalette::WindowText),
                    QApplication::palette().color(QPalette::Active, QPalette::WindowText));
        }
        if (c.fill && c.fill->kind == forms::Colour::Kind::kRgb) {
          EXPECT_EQ(l->palette().color(QPalette::Window),
                    QColor(c.fill->red, c.fill->green, c.fill->blue));
        }
        break;
      }
      case ControlKind::kButton: {
        auto* b = qobject_cast<QPushButton*>(w);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text().toStdString(), c.caption);
        EXPECT_FALSE(b->autoDefault());  // Enter elsewhere in the window presses no button
        break;
      }
      case ControlKind::kTextCombo: {
        auto* box = qobject_cast<QComboBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isEditable());  // typed or picked
        EXPECT_EQ(box->insertPolicy(), QComboBox::NoInsert);
        break;
      }
      case ControlKind::kFrame: {
        auto* g = qobject_cast<QGroupBox*>(w);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->title().isEmpty());  // frames without caption
        break;
      }
      case ControlKind::kOption: {
        auto* o = qobject_cast<QRadioButton*>(w);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->text().toStdString(), c.caption);
        EXPECT_TRUE(o->autoExclusive());
        break;
      }
      case ControlKind::kCheck: {
        auto* check = qobject_cast<QCheckBox*>(w);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->text().toStdString(), c.caption);
        EXPECT_FALSE(check->autoExclusive());  // check boxes exclude nothing
        break;
      }
      case ControlKind::kImage: {
        auto* picture = qobject_cast<QLabel*>(w);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->pixmap().size(), QSize(32, 32));  // natural size
        EXPECT_EQ(picture->pixmap().toImage(), qt::ProgramIconPixmap().toImage());
        break;
      }
      case ControlKind::kPicture:
        EXPECT_NE(qobject_cast<qt::PictureWidget*>(w), nullptr);
        break;
    }
  }
  if (form().background) {
    EXPECT_TRUE(window->autoFillBackground());
    EXPECT_EQ(window->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Button));
  }
}

TEST_P(EachQtForm, EveryCaptionFitsItsControlWithTheFontsInstalled) {
  const QStyle* style = QApplication::style();
  for (const Control& c : form().controls) {
    SCOPED_TRACE(c.name);
    QWidget* w = window->control(c.name);
    ASSERT_NE(w, nullptr);
    const QFontMetrics metrics(w->font());
    std::vector<QString> texts;
    for (const std::string& t : test::TextsSizedFor(c))
      texts.push_back(QString::fromStdString(t));
    // The room a caption has: a label's inside its border; a button's inside its margins;
    // an option's beside its indicator.
    int room = w->width();
    if (auto* l = qobject_cast<QLabel*>(w))
      room = l->contentsRect().width();
    if (c.kind == ControlKind::kButton)
      room -= 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
    if (c.kind == ControlKind::kOption) {
      room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
              style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
    }
    if (c.kind == ControlKind::kCheck) {
      room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
              style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
    }
    for (const QString& text : texts) {
      EXPECT_LE(metrics.horizontalAdvance(text), room) << text.toStdString();
    }
    if (texts.empty())
      continue;
    // Lines one em apart in a label of several lines; elsewhere the ink of the one line.
    auto* lines = qobject_cast<qt::FormLabel*>(w);
    int height = 0;
    if (lines != nullptr) {
      height = lines->linePitch() * static_cast<int>(texts.size());
    } else {
      for (const QString& text : texts)
        height = std::max(height, metrics.tightBoundingRect(text).height());
    }
    const int inside = qobject_cast<QLabel*>(w) != nullptr
                           ? qobject_cast<QLabel*>(w)->contentsRect().height()
                           : w->height();
    EXPECT_LE(height, inside);
  }
}

TEST_P(EachQtForm, TabOrderFollowsTheDescription) {
  // Of the options of a frame, Tab stops at one (see forms::FormDescription::TabStops).
  const std::vector<std::string> expected =
      form().TabStops([this](std::string_view n) { return window->IsChecked(n); });
  std::vector<std::string> order;
  QWidget* first = window->control(expected.front());
  QWidget* w = first;
  do {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && !w->objectName().isEmpty() &&
        window->description().Find(w->objectName().toStdString()) != nullptr)
      order.push_back(w->objectName().toStdString());
    w = w->nextInFocusChain();
  } while (w != first && order.size() < 200);
  EXPECT_EQ(order, expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, EachQtForm,
                         ::testing::Values(forms::FormJoho::kName, forms::FormDays::kName,
                                           forms::FormOption::kName, forms::FormVersion::kName,
                                           "formdays+target"));

struct CentringCase {
  const char* form;
  QSize outer;
  QPoint topLeft;
};

TEST_F(QtFormTest, CentredOnTheScreenByTheOuterSize) {
  WriteLog("202601", JanuaryPairs(1));
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 800));
  // The offscreen platform frames every window with 2 pixels, and it is the outer size
  // that is centred on the 12000-twip screen.
  const CentringCase cases[] = {
      // 5370 x 4635 twips outer: (12000 - 5370) / 2 = 3315 twips; (12000 - 4635) / 2 =
      // 3682 twips, 245.5 pixels, placed at 245.
      {"formjoho", {358, 309}, {221, 245}},
      // 5805 x 6840 twips: 3097 twips -> 206.5 -> 206; 2580 -> 172.
      {"formoption", {387, 456}, {206, 172}},
      // 5220 x 3180 twips: 3390 twips, 4410 twips.
      {"formversion", {348, 212}, {226, 294}},
  };
  for (const CentringCase& c : cases) {
    SCOPED_TRACE(c.form);
    qt::FormWidget& w = OpenQt(c.form);
    ASSERT_EQ(w.frameGeometry().size(), c.outer);
    EXPECT_EQ(w.frameGeometry().topLeft(), c.topLeft);
    delete window.data();
  }
}

// The windows on a laptop's screen, in Qt's device-independent pixels: 1366 x 768 at 100 %,
// and 1920 x 1080 at 150 % (1280 x 720), each with a task bar of 48 pixels at 100 % at the
// bottom; the outer size the client area with the largest frame a window system draws.
TEST_P(EachQtForm, OnALaptopsScreenItLiesInTheWorkAreaOrCentredOnTheScreen) {
  struct Screen {
    QRect screen;
    QRect available;
  };
  const QSize outer =
      QSize(qt::TwipsToPixels(form().clientWidth), qt::TwipsToPixels(form().clientHeight))
          .grownBy({qt::TwipsToPixels(forms::kFrameEdgeTwips),
                    qt::TwipsToPixels(forms::kFrameTopTwips),
                    qt::TwipsToPixels(forms::kFrameEdgeTwips),
                    qt::TwipsToPixels(forms::kFrameEdgeTwips)});
  for (const Screen& s : {Screen{{0, 0, 1366, 768}, {0, 0, 1366, 720}},
                          Screen{{0, 0, 1280, 720}, {0, 0, 1280, 672}}}) {
    SCOPED_TRACE(s.screen.width());
    const QRect placed(qt::CentredTopLeft(form().placement, s.screen, s.available, outer), outer);
    EXPECT_TRUE(s.available.contains(placed)) << placed.x() << "," << placed.y();
    const QRect& centre =
        form().placement == forms::Placement::kCentredInWorkArea ? s.available : s.screen;
    EXPECT_LE(std::abs((placed.left() - centre.left()) - (centre.right() - placed.right())), 1);
    EXPECT_LE(std::abs((placed.top() - centre.top()) - (centre.bottom() - placed.bottom())), 1);
  }
}

TEST_F(QtFormTest, TheReportShowsItselfWithoutTakingTheFocus) {
  WriteLog("202601", JanuaryPairs(1));
  window = qt::OpenForm(forms::FormJoho::kName, module, nullptr, boxes.Function());
  EXPECT_TRUE(window->isVisible());  // shown by its own load
  EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_NE(QApplication::activeWindow(), window.data());
  EXPECT_EQ(window->Text("lablktime_0"), "09:00");
}

TEST_F(QtFormTest, TheReportsCellsShareTheirBordersWithinAGroup) {
  WriteLog("202601", JanuaryPairs(1));
  OpenQt(forms::FormJoho::kName);
  const auto cell = [this](int r, int c) {
    return window->control(forms::FormJoho::CellName(r, c))->geometry();
  };
  // Neighbouring rows, and neighbouring columns within a group, share one pixel of border;
  // the groups stand apart.
  EXPECT_EQ(cell(0, 0).bottom(), cell(1, 0).top());
  EXPECT_EQ(cell(0, 0).right(), cell(0, 1).left());
  EXPECT_EQ(cell(0, 4).right(), cell(0, 5).left());
  EXPECT_LT(cell(0, 2).right() + 1, cell(0, 3).left());
  EXPECT_LT(cell(0, 5).right() + 1, cell(0, 6).left());
}

// Types into a box as a user does: keys for ASCII characters; others as an input method
// commits them.
void TypeInto(QComboBox& box, const QString& text) {
  box.lineEdit()->selectAll();
  box.lineEdit()->del();
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(box.lineEdit(), c.toLatin1());
    } else {
      box.lineEdit()->insert(QString(c));
    }
  }
}

TEST_F(QtFormTest, WhatIsTypedIntoTheReportsBoxesNamesTheMonth) {
  WriteLog("202601", JanuaryPairs(1));
  WriteLog("199905", {test::At(1999, 5, 3, "10:00", kStart), test::At(1999, 5, 3, "11:20", kEnd)});
  OpenQt(forms::FormJoho::kName);
  EXPECT_EQ(Widget<QComboBox>("combnen")->currentText(), "2026");
  TypeInto(*Widget<QComboBox>("combnen"), "1999");
  Widget<QComboBox>("combtuki")->setCurrentIndex(4);  // "05" picked from the list
  Widget<QPushButton>("comdHyoji")->click();
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(window->Text("lablsdate_0"), "05/03");
  EXPECT_EQ(window->Text("lablktime_0"), "01:15");
  // A typed text that names no month, full-width digits through an input method.
  TypeInto(*Widget<QComboBox>("combnen"), QStringLiteral("２０２６"));
  Widget<QPushButton>("comdHyoji")->click();
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0], forms::NoDataMessage());
}

TEST_F(QtFormTest, TheYearListsRunFrom1998ToThisYearAndShowThisYear) {
  WriteLog("202601", JanuaryPairs(1));
  for (const char* name : {forms::FormJoho::kName, forms::FormDays::kName}) {
    SCOPED_TRACE(name);
    OpenQt(name);
    QComboBox* years = Widget<QComboBox>("combnen");
    ASSERT_EQ(years->count(), 2026 - 1998 + 1);
    for (int i = 0; i < years->count(); ++i)
      EXPECT_EQ(years->itemText(i).toInt(), 1998 + i);
    EXPECT_EQ(years->currentText(), "2026");
    delete window.data();
    Settle();
  }
}

TEST_F(QtFormTest, TypingIntoTheUnitBoxAddsNothingToItsList) {
  OpenQt(forms::FormOption::kName);
  QComboBox* unit = Widget<QComboBox>("combTani");
  ASSERT_EQ(unit->count(), 60);
  EXPECT_EQ(window->focusWidget(), unit);
  TypeInto(*unit, "45");
  unit->lineEdit()->returnPressed();
  EXPECT_EQ(unit->count(), 60);
  EXPECT_EQ(window->Text("combTani"), "45");
}

TEST_F(QtFormTest, OptionsExcludeOneAnotherWithinTheirFrameOnly) {
  OpenQt(forms::FormOption::kName);
  const auto selected = [this] {
    std::string out;
    for (const Control& c : window->description().controls) {
      if (c.kind == ControlKind::kOption && window->IsChecked(c.name))
        out += (out.empty() ? "" : ",") + c.name;
    }
    return out;
  };
  ASSERT_EQ(selected(), "optnStaSute,optnEndSute,optnSubete");
  Widget<QRadioButton>("optnStaTikai")->click();
  EXPECT_EQ(selected(), "optnStaTikai,optnEndSute,optnSubete");
  Widget<QRadioButton>("optnEndAge")->click();
  Widget<QRadioButton>("optnItibu")->click();
  EXPECT_EQ(selected(), "optnStaTikai,optnEndAge,optnItibu");
  // Cleared by the handlers (a value outside the set), a frame has none selected.
  window->SetChecked("optnItibu", false);
  EXPECT_EQ(selected(), "optnStaTikai,optnEndAge");
  // OK with the real widgets.
  TypeInto(*Widget<QComboBox>("combTani"), "30");
  Widget<QPushButton>("comdok")->click();
  Settle();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(test::ReadBytes(SettingsPath()), "30,3,2,2\r\n");
}

// The window active, with the focus where it opens with it.
QWidget* Activated(QWidget& w) {
  w.activateWindow();
  EXPECT_TRUE(test::PumpUntil([&w] { return QApplication::activeWindow() == &w; }));
  return QApplication::focusWidget();
}

// Whether the control `name` of `w` has the focus (itself, or the box of a combo box).
bool HasFocus(qt::FormWidget& w, const char* name) {
  QWidget* focused = QApplication::focusWidget();
  QWidget* c = w.control(name);
  return focused != nullptr && c != nullptr && (focused == c || c->isAncestorOf(focused));
}

TEST_F(QtFormTest, TheAboutWindowOpensWithTheFocusOnOkAndEnterSpaceOrEscClosesIt) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    OpenQt(forms::FormVersion::kName);
    QWidget* focused = Activated(*window);
    ASSERT_EQ(focused, window->control("cmndOk"));
    QTest::keyClick(focused, key);
    Settle();
    EXPECT_TRUE(window.isNull());
  }
  // Keys that are no command of it leave it open.
  OpenQt(forms::FormVersion::kName);
  QTest::keyClick(Activated(*window), Qt::Key_A);
  Settle();
  EXPECT_FALSE(window.isNull());
}

TEST_F(QtFormTest, EscPressesCancelOrClosesTheWindowAsItsCloseButton) {
  WriteLog("202601", JanuaryPairs(1));
  for (const char* name :
       {forms::FormOption::kName, forms::FormJoho::kName, forms::FormDays::kName}) {
    SCOPED_TRACE(name);
    WriteSettings("15,1,1,1");
    const std::string settings = test::ReadBytes(SettingsPath());
    const bool options = std::string_view(name) == forms::FormOption::kName;
    OpenQt(name);
    window->SetText(options ? "combTani" : "combnen", "7");
    Activated(*window);
    window->control(options ? "comdok" : "comdHyoji")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(test::ReadBytes(SettingsPath()), settings);  // nothing saved
  }
}

TEST_F(QtFormTest, EnterInTheYearOrMonthBoxPressesRedisplay) {
  WriteLog("202601", JanuaryPairs(1));
  for (const char* name : {forms::FormJoho::kName, forms::FormDays::kName}) {
    for (const char* box : {"combnen", "combtuki"}) {
      SCOPED_TRACE(std::string(name) + " " + box);
      OpenQt(name);
      boxes.asked.clear();
      // A month without a log: 再表示 asks the box that says so.
      window->SetText("combnen", "1999");
      Activated(*window);
      window->control(box)->setFocus();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      ASSERT_EQ(boxes.asked.size(), 1u);
      EXPECT_EQ(boxes.asked[0], forms::NoDataMessage());
      delete window.data();
    }
  }
}

TEST_F(QtFormTest, TabIntoABoxSelectsItsTextSoThatTypingReplacesIt) {
  WriteLog("202601", JanuaryPairs(1));
  struct Case {
    const char* form;
    const char* from;  // the tab stop before the box
    const char* box;
    const char* typed;
  };
  for (const Case c : {Case{forms::FormOption::kName, "chekTarget", "combTani", "45"},
                       Case{forms::FormJoho::kName, "comdtojiru", "combnen", "2024"},
                       Case{forms::FormDays::kName, "comdtojiru", "combnen", "2024"}}) {
    SCOPED_TRACE(c.form);
    OpenQt(c.form);
    Activated(*window);
    window->control(c.from)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(HasFocus(*window, c.box));
    QTest::keyClicks(QApplication::focusWidget(), c.typed);
    EXPECT_EQ(window->Text(c.box), c.typed);
    delete window.data();
  }
}

TEST_F(QtFormTest, TheAwayMinutesLabelsAreDrawnDisabledWhileTheirBoxIs) {
  OpenQt(forms::FormOption::kName);
  ASSERT_FALSE(window->IsChecked("chekAway"));
  for (const char* label : {"lablAway", "lablAwayFun"}) {
    QWidget* l = window->control(label);
    EXPECT_FALSE(l->isEnabled()) << label;
    EXPECT_NE(l->palette().color(QPalette::Disabled, QPalette::WindowText),
              l->palette().color(QPalette::Active, QPalette::WindowText));
  }
  Widget<QCheckBox>("chekAway")->click();
  for (const char* label : {"lablAway", "lablAwayFun"})
    EXPECT_TRUE(window->control(label)->isEnabled()) << label;
}

TEST(FormLabels, ALabelOfItsOwnColourIsDrawnInTheDisabledColourWhileDisabled) {
  test::WithApp app;
  QWidget parent;
  forms::FormDescription f;
  f.name = "formlabel";
  f.clientWidth = 1500;
  f.clientHeight = 600;
  forms::Control magenta = forms::Label("lablColour", {0, 0, 1500, 255}, "Ver0.3");
  magenta.text = forms::Colour::Rgb(255, 0, 255);
  f.controls = {magenta};
  qt::FormWidget w(f, &parent);
  const QPalette p = w.control("lablColour")->palette();
  EXPECT_EQ(p.color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 255));
  EXPECT_NE(p.color(QPalette::Disabled, QPalette::WindowText), QColor(255, 0, 255));
}

TEST_F(QtFormTest, TheArrowKeysSelectTheOptionTheyMoveToWithinItsFrame) {
  OpenQt(forms::FormOption::kName);
  Activated(*window);
  window->control("optnStaSute")->setFocus();
  struct Step {
    Qt::Key key;
    const char* selected;
  };
  for (const Step step : {Step{Qt::Key_Right, "optnStaAge"}, Step{Qt::Key_Down, "optnStaTikai"},
                          Step{Qt::Key_Down, "optnStaSute"},  // round within the frame
                          Step{Qt::Key_Up, "optnStaTikai"}, Step{Qt::Key_Left, "optnStaAge"}}) {
    SCOPED_TRACE(step.selected);
    QTest::keyClick(QApplication::focusWidget(), step.key);
    EXPECT_TRUE(HasFocus(*window, step.selected));
    for (const char* o : {"optnStaSute", "optnStaAge", "optnStaTikai"})
      EXPECT_EQ(window->IsChecked(o), std::string_view(o) == step.selected) << o;
    EXPECT_TRUE(window->IsChecked("optnEndSute") && window->IsChecked("optnSubete"));
  }
}

TEST_F(QtFormTest, TabReachesAFrameWithNoOptionSelectedAtItsFirstOption) {
  WriteSettings("5,0,7,9");  // no rounding or display mode of those the frames offer
  OpenQt(forms::FormOption::kName);
  Activated(*window);
  ASSERT_FALSE(window->IsChecked("optnStaSute") || window->IsChecked("optnEndSute") ||
               window->IsChecked("optnSubete"));
  window->control("cmndtojiru")->setFocus();
  // Then the program's own settings; the away and idle minutes, the target and the working
  // days are disabled while their check boxes are off, and passed over.
  for (const char* stop : {"optnStaSute", "optnEndSute", "optnSubete", "chekSleep", "chekAway",
                           "chekIdle", "chekTarget", "combTani"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(HasFocus(*window, stop)) << stop;
  }
  // An option chosen by the arrow keys takes the frame's stop from the first.
  window->control("optnEndSute")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  ASSERT_TRUE(window->IsChecked("optnEndAge"));
  window->control("optnStaSute")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(HasFocus(*window, "optnEndAge"));
}

TEST_F(QtFormTest, ButtonsAndTheCloseBoxUnloadTheWindows) {
  WriteLog("202601", JanuaryPairs(1));
  const std::pair<const char*, const char*> buttons[] = {
      {"formjoho", "comdtojiru"}, {"formoption", "comdcancel"}, {"formoption", "cmndtojiru"},
      {"formversion", "cmndOk"},  {"formjoho", nullptr},        {"formoption", nullptr}};
  for (const auto& [name, button] : buttons) {
    SCOPED_TRACE(std::string(name) + " " + (button ? button : "close box"));
    OpenQt(name);
    if (button != nullptr) {
      Widget<QPushButton>(button)->click();
    } else {
      window->close();
    }
    Settle();
    EXPECT_TRUE(window.isNull());
  }
}

TEST_F(QtFormTest, TheAboutTextShowsAsFourLinesInAMetricCompatibleJapaneseSans) {
  OpenQt(forms::FormVersion::kName);
  QLabel* text = Widget<QLabel>("lablversion");
  ASSERT_NE(text, nullptr);
  const std::string raw = forms::VersionText(forms::BuildAuthorInfo());
  EXPECT_EQ(text->text().split('\n'), QString::fromStdString(raw).split('\r'));
  // "ＭＳ Ｐゴシック" is not on Linux; IPA P Gothic (installed by scripts/deps.sh) has its
  // metrics, so the four lines fit their label as they do on Windows.
  const QString family = QFontInfo(text->font()).family();
  EXPECT_TRUE(family == "ＭＳ Ｐゴシック" || family == "MS PGothic" || family == "IPAPGothic" ||
              family == "IPA Pゴシック")
      << family.toStdString();
  EXPECT_FALSE(QFontInfo(text->font()).fixedPitch());
  // One line every em, as the designed face has it: the four lines fill 64 of the label's
  // 65 pixels whichever face stands in.
  auto* lines = qobject_cast<qt::FormLabel*>(text);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->linePitch(), 16);  // 12 pt at 96 dots per inch
  QLabel* title = Widget<QLabel>("lablTitle1");
  EXPECT_LE(QFontMetrics(title->font()).ascent(), title->height());
}

TEST(ProgramIcon, ThirtyTwoSquareInSixteenColours) {
  test::TestApp();
  const QImage image = qt::ProgramIconPixmap().toImage();
  ASSERT_EQ(image.size(), QSize(32, 32));
  QSet<QRgb> colours;
  bool transparent = false;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb px = image.pixel(x, y);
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
  const QIcon icon = qt::ProgramIcon();
  const QList<QSize> sizes = icon.availableSizes();
  for (const int n : {16, 22, 24, 32, 48, 64}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(sizes.contains(QSize(n, n)));
    // Asked for a size it has, the icon gives that drawing as it is, not a scaled one.
    const QImage image = icon.pixmap(QSize(n, n)).toImage();
    ASSERT_EQ(image.size(), QSize(n, n));
    const QImage drawn = n == 32 ? qt::ProgramIconPixmap().toImage()
                                 : QImage(QStringLiteral(":/hakarin/icons/hakarin-%1.png").arg(n));
    EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32),
              drawn.convertToFormat(QImage::Format_ARGB32));
  }
}

TEST(QtBoxes, RequestsBecomeButtonsIconAndDefault) {
  test::TestApp();
  struct Case {
    forms::BoxRequest request;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton escapeButton;
  };
  const Case cases[] = {
      {forms::NoDataMessage(), QMessageBox::Ok, QMessageBox::Question, QMessageBox::Ok,
       QMessageBox::Ok},
      {forms::ShutDownQuestion(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       QMessageBox::Question, QMessageBox::Cancel, QMessageBox::Cancel},
      {forms::ReplaceUnreadableQuestion(), QMessageBox::Yes | QMessageBox::No,
       QMessageBox::Question, QMessageBox::No, QMessageBox::No},
      {forms::UnitRefusedMessage(), QMessageBox::Ok, QMessageBox::Warning, QMessageBox::Ok,
       QMessageBox::Ok},
      {forms::CannotStartMessage(forms::NoLockReason("why")), QMessageBox::Ok,
       QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.prompt);
    const auto box = qt::BuildMessageBox(c.request);
    EXPECT_EQ(box->windowTitle(), "HKR");
    EXPECT_EQ(box->text().toStdString(), c.request.prompt);
    EXPECT_EQ(box->standardButtons(), c.buttons);
    EXPECT_EQ(box->icon(), c.icon);
    EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
    EXPECT_EQ(box->escapeButton(), box->button(c.escapeButton));
  }
}

}  // namespace
}  // namespace hakarin
