#include "qt/form_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdlib>

#include "core/notice.h"
#include "forms/forms.h"
#include "forms/geometry.h"
#include "qt/form_geometry.h"
#include "qt/form_label.h"
#include "qt/picture_widget.h"
#include "qt/program_icon.h"
#include "qt/save_dialog.h"

namespace hakarin::qt {
namespace {

QString QText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

Qt::WindowFlags FlagsOf(const forms::WindowStyle& style) {
  // A window with a control box is a window in Qt's terms; one with a title bar alone is a
  // dialog. Neither has a minimise or a maximise button, and neither can be resized.
  Qt::WindowFlags f = (style.closeBox ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint |
                      Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
  if (style.closeBox)
    f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style.topmost)
    f |= Qt::WindowStaysOnTopHint;
  return f;
}

QColor ColourOf(const forms::Colour& c, const QPalette& palette) {
  switch (c.kind) {
    case forms::Colour::Kind::kWindowText:
      return palette.color(QPalette::WindowText);
    case forms::Colour::Kind::kButtonFace:
      return palette.color(QPalette::Button);
    case forms::Colour::Kind::kRgb:
      break;
  }
  return QColor(c.red, c.green, c.blue);
}

Qt::Alignment AlignmentOf(forms::Align a) {
  switch (a) {
    case forms::Align::kTopCentre:
      return Qt::AlignHCenter | Qt::AlignTop;
    case forms::Align::kMiddleCentre:
      return Qt::AlignCenter;
    case forms::Align::kTopLeft:
      break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

// A combo box whose text is typed or picked from its list. The program reads and sets its
// text: the list stays as the window filled it (nothing typed is added to it) and nothing
// typed is completed from it.
QComboBox* MakeTextCombo(QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setCompleter(nullptr);
  return c;
}

}  // namespace

FormWidget::FormWidget(const forms::FormDescription& description, QWidget* owner, BoxFunction boxes,
                       SaveDialogFunction saveDialog)
    : QWidget(description.style.taskBar ? nullptr : owner, FlagsOf(description.style)),
      description_(description),
      boxes_(std::move(boxes)),
      saveDialog_(std::move(saveDialog)) {
  setObjectName(QText(description.name));
  setWindowTitle(QText(description.caption));
  // Its own icon, at every size: a window without an owner inherits none.
  setWindowIcon(ProgramIcon());
  setFixedSize(TwipsToPixels(description.clientWidth), TwipsToPixels(description.clientHeight));
  setFont(FormFont(description.font));
  if (description.background) {
    QPalette p = palette();
    p.setColor(QPalette::Window, ColourOf(*description.background, p));
    setPalette(p);
    setAutoFillBackground(true);
  }
  // Closing the window, by a button or its close box, unloads it.
  setAttribute(Qt::WA_DeleteOnClose);

  for (const forms::Control& c : description.controls) {
    QWidget* w = MakeControl(c);
    w->setObjectName(QText(c.name));
    w->setGeometry(TwipsRect(c.rect));
    if (c.font)
      w->setFont(FormFont(*c.font));
    controls_.emplace(c.name, w);
  }

  QWidget* previous = nullptr;
  for (const std::string& name : description.tabOrder) {
    QWidget* w = &Control(name);
    if (previous != nullptr)
      setTabOrder(previous, w);
    previous = w;
  }
  MarkTabStops();
}

void FormWidget::MarkTabStops() {
  // Tab stops at one option of each frame, as on Windows: the selected one, or the first
  // where none is (so that a frame with none selected is still reached).
  const std::vector<std::string> stops =
      description_.TabStops([this](std::string_view name) { return IsChecked(name); });
  for (const forms::Control& c : description_.controls) {
    QWidget* w = c.kind == forms::ControlKind::kOption ? control(c.name) : nullptr;
    if (w == nullptr)
      continue;
    const bool stop = std::find(stops.begin(), stops.end(), c.name) != stops.end();
    w->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

void FormWidget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (button != nullptr && button->window() == this && button->isEnabled()) {
      button->click();  // may unload the window
      return;
    }
  } else if (key == Qt::Key_Escape && !description_.cancelButton.empty()) {
    auto* button = qobject_cast<QPushButton*>(control(description_.cancelButton));
    if (button != nullptr && button->isEnabled()) {
      button->click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

bool FormWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
  if (!back && key != Qt::Key_Right && key != Qt::Key_Down)
    return QWidget::eventFilter(watched, event);
  // The arrow keys go round the options of the frame in the tab order and select the
  // one they move to, as Windows does for the option buttons of a group.
  const std::string next =
      description_.NextOptionOfFrame(watched->objectName().toStdString(), back);
  auto* option = qobject_cast<QAbstractButton*>(control(next));
  if (option == nullptr)
    return QWidget::eventFilter(watched, event);
  option->setFocus(Qt::OtherFocusReason);
  if (!option->isChecked())
    option->click();
  return true;
}

FormWidget::~FormWidget() = default;

QWidget* FormWidget::MakeControl(const forms::Control& c) {
  QWidget* parent = c.frame.empty() ? this : &Control(c.frame);
  switch (c.kind) {
    case forms::ControlKind::kLabel: {
      QLabel* l = c.multiLine ? new FormLabel(parent) : new QLabel(parent);
      l->setText(QText(c.multiLine ? forms::WithLineBreaks(c.caption, "\n") : c.caption));
      l->setAlignment(AlignmentOf(c.align));
      QPalette p = l->palette();
      // Its own colour while enabled; disabled, the style's colour of disabled text.
      if (c.text.kind != forms::Colour::Kind::kWindowText) {
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
          p.setColor(g, QPalette::WindowText, ColourOf(c.text, p));
      }
      if (c.fill) {
        p.setColor(QPalette::Window, ColourOf(*c.fill, p));
        l->setAutoFillBackground(true);
      }
      l->setPalette(p);
      if (c.border) {
        l->setFrameShape(QFrame::Box);
        l->setLineWidth(1);
      }
      return l;
    }
    case forms::ControlKind::kButton: {
      auto* b = new QPushButton(QText(c.caption), parent);
      // Never pressed by Enter elsewhere in the window.
      b->setAutoDefault(false);
      const std::string name = c.name;
      connect(b, &QPushButton::clicked, this, [this, name] {
        if (form_)
          form_->Click(name);
      });
      return b;
    }
    case forms::ControlKind::kTextCombo: {
      QComboBox* box = MakeTextCombo(parent);
      if (!c.caption.empty())
        box->setEditText(QText(c.caption));
      // Enter in the box presses the button described for it.
      const std::string button = description_.EnterButtonOf(c.name);
      if (!button.empty()) {
        connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this, button] {
          auto* b = qobject_cast<QPushButton*>(control(button));
          if (b != nullptr && b->isEnabled())
            b->click();  // may unload the window
        });
      }
      return box;
    }
    case forms::ControlKind::kFrame:
      return new QGroupBox(parent);
    case forms::ControlKind::kOption: {
      auto* o = new QRadioButton(QText(c.caption), parent);
      const std::string name = c.name;
      connect(o, &QRadioButton::clicked, this, [this, name] {
        if (form_)
          form_->Click(name);
      });
      connect(o, &QRadioButton::toggled, this, [this] { MarkTabStops(); });
      o->installEventFilter(this);
      return o;
    }
    case forms::ControlKind::kCheck: {
      auto* check = new QCheckBox(QText(c.caption), parent);
      const std::string name = c.name;
      connect(check, &QCheckBox::clicked, this, [this, name] {
        if (form_)
          form_->Click(name);
      });
      return check;
    }
    case forms::ControlKind::kImage: {
      auto* picture = new QLabel(parent);
      picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      picture->setPixmap(ProgramIconPixmap());
      return picture;
    }
    case forms::ControlKind::kPicture:
      return new PictureWidget(parent);
  }
  return new QWidget(parent);
}

void FormWidget::Load(std::unique_ptr<forms::Form> form) {
  form_ = std::move(form);
  form_->FormLoad();
  // Its first frame is drawn once off the screen before the window is shown, so that what
  // a first drawing waits for (the fonts of its texts and their glyphs, the month's
  // picture) is ready when the window maps: it then paints at once instead of showing
  // black meanwhile.
  if (!isVisible())
    static_cast<void>(grab());
}

QWidget* FormWidget::control(std::string_view name) const {
  const auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

QWidget& FormWidget::Control(std::string_view name) const {
  QWidget* w = control(name);
  if (w == nullptr) {
    // The handlers and the description disagree: a fault of the program itself.
    Notice(description_.name + " has no control " + std::string(name));
    std::abort();
  }
  return *w;
}

void FormWidget::SetText(std::string_view name, std::string_view text) {
  QWidget& w = Control(name);
  if (auto* box = qobject_cast<QComboBox*>(&w)) {
    const QString t = QText(text);
    const int i = box->findText(t);
    if (i >= 0)
      box->setCurrentIndex(i);
    box->setEditText(t);
  } else if (auto* l = qobject_cast<QLabel*>(&w)) {
    const forms::Control* c = description_.Find(name);
    l->setText(QText(c != nullptr && c->multiLine ? forms::WithLineBreaks(text, "\n")
                                                  : std::string(text)));
  } else if (auto* b = qobject_cast<QAbstractButton*>(&w)) {
    b->setText(QText(text));
  }
}

std::string FormWidget::Text(std::string_view name) const {
  QWidget& w = Control(name);
  if (auto* box = qobject_cast<QComboBox*>(&w))
    return box->currentText().toStdString();
  if (auto* l = qobject_cast<QLabel*>(&w))
    return l->text().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(&w))
    return b->text().toStdString();
  return {};
}

void FormWidget::SetEnabled(std::string_view name, bool enabled) {
  Control(name).setEnabled(enabled);
}

void FormWidget::SetChecked(std::string_view name, bool checked) {
  auto* o = qobject_cast<QAbstractButton*>(&Control(name));
  if (o == nullptr)
    return;
  if (checked) {
    o->setChecked(true);
    return;
  }
  // An option that excludes the others of its frame cannot be cleared by itself, so the
  // exclusion is lifted while it is (a check box excludes nothing).
  const bool exclusive = o->autoExclusive();
  o->setAutoExclusive(false);
  o->setChecked(false);
  o->setAutoExclusive(exclusive);
  MarkTabStops();
}

bool FormWidget::IsChecked(std::string_view name) const {
  auto* o = qobject_cast<QAbstractButton*>(&Control(name));
  return o != nullptr && o->isChecked();
}

void FormWidget::AddItem(std::string_view name, std::string_view item) {
  if (auto* box = qobject_cast<QComboBox*>(&Control(name)))
    box->addItem(QText(item));
}

void FormWidget::SetFocus(std::string_view name) {
  Control(name).setFocus();
}

void FormWidget::SetPicture(std::string_view name, const MonthPicture& picture) {
  if (auto* p = qobject_cast<PictureWidget*>(&Control(name)))
    p->SetPicture(picture);
}

void FormWidget::ClearPicture(std::string_view name) {
  if (auto* p = qobject_cast<PictureWidget*>(&Control(name)))
    p->Clear();
}

std::optional<std::string> FormWidget::AskSaveFileName(const forms::SaveFileRequest& request) {
  if (saveDialog_)
    return saveDialog_(request);
  // The desktop's own dialog through its portal, else Qt's.
  return qt::AskSaveFileName(*this, request);
}

forms::BoxAnswer FormWidget::ShowBox(const forms::BoxRequest& request) {
  return boxes_ ? boxes_(request) : ShowOwnedMessageBox(*this, request);
}

void FormWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  constexpr Qt::WindowStates kLarger = Qt::WindowMaximized | Qt::WindowFullScreen;
  if (event->type() == QEvent::WindowStateChange && (windowState() & kLarger) != 0)
    setWindowState(windowState() & ~kLarger);
}

void FormWidget::Centre() {
  // With the native window made, the window system can tell its frame, so the centring
  // uses the outer size where it is known before the window is mapped.
  winId();
  CentreOnScreen(*this, description_.placement);
}

void FormWidget::ShowTopmostWithoutActivating() {
  // Topmost by the window's flags; shown without taking the focus.
  setAttribute(Qt::WA_ShowWithoutActivating);
  show();
}

void FormWidget::Unload() {
  close();
}

FormWidget* OpenForm(std::string_view name, MainModule& module, QWidget* owner, BoxFunction boxes,
                     SaveDialogFunction saveDialog) {
  const forms::FormDescription* description = forms::Describe(name, module);
  if (description == nullptr)
    return nullptr;
  auto* w = new FormWidget(*description, owner, std::move(boxes), std::move(saveDialog));
  w->Load(forms::MakeForm(name, module, *w));
  return w;
}

}  // namespace hakarin::qt
