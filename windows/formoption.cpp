#include "windows/formoption.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <initializer_list>

#include "windows/form_controls.h"
#include "windows/form_geometry.h"

namespace hakarin {
namespace {

// Client area, in twips.
constexpr int kClientWidth = 5745;
constexpr int kClientHeight = 3840;

constexpr int kMinUnit = 1;
constexpr int kMaxUnit = 60;

QGroupBox* AddFrame(QWidget* parent, const char* name, const QRect& rect) {
  auto* f = new QGroupBox(parent);
  f->setObjectName(QString::fromLatin1(name));
  f->setGeometry(rect);
  return f;
}

QRadioButton* AddOption(QWidget* frame, const char* name, const QString& text, const QRect& rect) {
  auto* o = new QRadioButton(text, frame);
  o->setObjectName(QString::fromLatin1(name));
  o->setGeometry(rect);
  return o;
}

// A label and beside it a frame with the three rounding options (truncate, round up, to
// the nearer), laid out alike for the start and the end time; all in twips.
struct RoundingRow {
  const char* label;
  const char* labelText;
  int labelTop;
  const char* frame;
  int frameTop;
  std::array<const char*, 3> options;
  int nearerWidth;  // the last option's width, which differs between the two rows
};

std::array<QRadioButton*, 3> AddRoundingRow(QWidget* window, const RoundingRow& row) {
  forms::AddLabel(window, QString::fromLatin1(row.label), QString::fromUtf8(row.labelText),
                  forms::TwipsRect(120, row.labelTop, 1455, 255), window->font(),
                  Qt::AlignLeft | Qt::AlignTop);
  QGroupBox* frame = AddFrame(window, row.frame, forms::TwipsRect(1800, row.frameTop, 3735, 615));
  return {
      AddOption(frame, row.options[0], QStringLiteral("切り捨て"),
                forms::TwipsRect(240, 240, 975, 255)),
      AddOption(frame, row.options[1], QStringLiteral("切り上げ"),
                forms::TwipsRect(1320, 240, 1095, 255)),
      AddOption(frame, row.options[2], QStringLiteral("近い方へ"),
                forms::TwipsRect(2400, 240, row.nearerWidth, 255)),
  };
}

// Selects the option standing for `value` (the first for 1, ...), or none for a value
// outside the frame's set. Buttons that exclude one another cannot all be cleared, so
// the exclusion is lifted while they are.
template <std::size_t N>
void SelectOption(const std::array<QRadioButton*, N>& options, int value) {
  for (QRadioButton* o : options)
    o->setAutoExclusive(false);
  for (QRadioButton* o : options)
    o->setChecked(false);
  for (QRadioButton* o : options)
    o->setAutoExclusive(true);
  if (value >= 1 && value <= static_cast<int>(N))
    options[static_cast<std::size_t>(value - 1)]->setChecked(true);
}

// The value of the selected option (1 for the first, ...), or nothing when none is.
template <std::size_t N>
std::optional<std::int16_t> SelectedOption(const std::array<QRadioButton*, N>& options) {
  for (std::size_t i = 0; i < N; ++i) {
    if (options[i]->isChecked())
      return static_cast<std::int16_t>(i + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int16_t> ParseUnitText(const QString& text) {
  // Full-width digits and blanks, as a Japanese input method types them, become ASCII.
  const QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
  if (t.isEmpty())
    return std::nullopt;
  for (const QChar c : t) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return std::nullopt;
  }
  qsizetype first = 0;
  while (first < t.size() - 1 && t[first] == QLatin1Char('0'))
    ++first;
  const QString digits = t.mid(first);
  if (digits.size() > 2)
    return std::nullopt;
  const int value = digits.toInt();
  if (value < kMinUnit || value > kMaxUnit)
    return std::nullopt;
  return static_cast<std::int16_t>(value);
}

MessageBoxRequest UnitRefusedMessage() {
  return forms::TellingBox(
      QStringLiteral("単位時間には 1 から 60 までの整数（分）を指定してください。"),
      QMessageBox::Warning);
}

MessageBoxRequest SaveFailedMessage(const Status& st) {
  return forms::TellingBox(
      QStringLiteral("設定を保存できませんでした。\n") + QString::fromStdString(st.message()),
      QMessageBox::Warning);
}

MessageBoxRequest UnreadableSettingsMessage(const Status& st) {
  return forms::TellingBox(
      QString::fromStdString(st.message()) +
          QStringLiteral("\nOK で保存するときは、このファイルを置き換えてよいか確かめます。"),
      QMessageBox::Warning);
}

MessageBoxRequest ReplaceUnreadableQuestion() {
  MessageBoxRequest r;
  r.prompt = QStringLiteral(
      "設定ファイル HK.ini は読み込めないままです。この設定で置き換えますか？\n"
      "置き換えると、今のファイルの中身は失われます。");
  r.icon = QMessageBox::Question;
  r.buttons = QMessageBox::Yes | QMessageBox::No;
  r.defaultButton = QMessageBox::No;
  r.escapeButton = QMessageBox::No;
  return r;
}

FormOption::FormOption(MainModule& module, QWidget* parent, MessageBoxFunction messageBox)
    // Fixed frame with a title and a close box, no minimise or maximise button.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      module_(module),
      messageBox_(std::move(messageBox)) {
  setObjectName(QString::fromLatin1(kName));
  setWindowTitle(QStringLiteral("オプション"));
  setFixedSize(forms::TwipsToPixels(kClientWidth), forms::TwipsToPixels(kClientHeight));
  setFont(forms::FormFont(9));
  // Closing the dialog, by a button or its close box, unloads it.
  setAttribute(Qt::WA_DeleteOnClose);

  const QFont unitFont = forms::FormFont(9.75);
  const Qt::Alignment left = Qt::AlignLeft | Qt::AlignTop;

  forms::AddLabel(this, QStringLiteral("labltanni"), QStringLiteral("単位時間"),
                  forms::TwipsRect(120, 240, 975, 255), unitFont, left);
  combTani_ = forms::AddTextCombo(this, "combTani", forms::TwipsRect(1080, 120, 735, 300));
  combTani_->setEditText(QStringLiteral("15"));
  forms::AddLabel(this, QStringLiteral("Lablfun"), QStringLiteral("分"),
                  forms::TwipsRect(1920, 240, 255, 255), unitFont, left);

  startOptions_ = AddRoundingRow(this, {"lablstamarume",
                                        "開始時間の丸め",
                                        840,
                                        "framstamaru",
                                        600,
                                        {"optnStaSute", "optnStaAge", "optnStaTikai"},
                                        1095});
  endOptions_ = AddRoundingRow(this, {"lablendmaru",
                                      "終了時間の丸め",
                                      1440,
                                      "framendmaru",
                                      1200,
                                      {"optnEndSute", "optnEndAge", "optnEndTikai"},
                                      1215});

  forms::AddLabel(this, QStringLiteral("lablhoho"), QStringLiteral("表示方法"),
                  forms::TwipsRect(120, 2040, 855, 255), font(), left);
  QGroupBox* display = AddFrame(this, "flamhoho", forms::TwipsRect(1800, 1800, 3735, 1215));
  displayOptions_ = {
      AddOption(display, "optnSubete", QStringLiteral("すべてを表示する"),
                forms::TwipsRect(240, 240, 2415, 375)),
      AddOption(display, "optnItibu", QStringLiteral("同日付は最初と最後のみ表示する"),
                forms::TwipsRect(240, 720, 3135, 255)),
  };

  QPushButton* ok = forms::AddButton(this, "comdok", QStringLiteral("OK"),
                                     forms::TwipsRect(360, 3240, 1455, 375), font());
  QPushButton* cancel = forms::AddButton(this, "comdcancel", QStringLiteral("キャンセル"),
                                         forms::TwipsRect(2160, 3240, 1455, 375), font());
  QPushButton* tojiru = forms::AddButton(this, "cmndtojiru", QStringLiteral("閉じる"),
                                         forms::TwipsRect(3960, 3240, 1455, 375), font());
  connect(ok, &QPushButton::clicked, this, &FormOption::ComdokClick);
  connect(cancel, &QPushButton::clicked, this, &FormOption::ComdcancelClick);
  connect(tojiru, &QPushButton::clicked, this, &FormOption::CmndtojiruClick);

  // The unit box first, then the buttons, then the options frame by frame.
  const std::initializer_list<QWidget*> tabOrder = {combTani_,
                                                    ok,
                                                    cancel,
                                                    tojiru,
                                                    startOptions_[0],
                                                    startOptions_[1],
                                                    startOptions_[2],
                                                    endOptions_[0],
                                                    endOptions_[1],
                                                    endOptions_[2],
                                                    displayOptions_[0],
                                                    displayOptions_[1]};
  QWidget* previous = nullptr;
  for (QWidget* w : tabOrder) {
    if (previous != nullptr)
      setTabOrder(previous, w);
    previous = w;
  }

  FormLoad();
}

FormOption::~FormOption() = default;

void FormOption::FormLoad() {
  // With the native window made, the window system can tell its frame, so the centring
  // uses the outer size where it is known before the window is mapped.
  winId();
  forms::CentreOnScreen(*this);

  for (int i = kMinUnit; i <= kMaxUnit; ++i)
    combTani_->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));

  // Creates the file with the defaults when there is none, even if the user then
  // cancels. A failure to write them leaves the defaults in the shared settings, which
  // the dialog shows; OK tells of a file that cannot be written. A file that exists but
  // cannot be read stays as it is; the dialog shows the defaults and says so.
  const Status loaded = module_.LoadOrCreateSettings();
  ShowSettings();
  combTani_->setFocus();
  if (module_.settingsFile.lastInput() == ReadOutcome::kUnreadable) {
    std::fprintf(stderr, "hakarin: %s\n", loaded.message().c_str());
    Ask(UnreadableSettingsMessage(loaded));
  }
}

void FormOption::ShowSettings() {
  const Settings& s = module_.settings;
  // The number as it is, without a leading zero: "5", although the list item is "05".
  forms::SetComboText(*combTani_, QString::number(s.unitMinutes));
  SelectOption(startOptions_, s.startRounding);
  SelectOption(endOptions_, s.endRounding);
  SelectOption(displayOptions_, s.displayMode);
}

QMessageBox::StandardButton FormOption::Ask(const MessageBoxRequest& request) {
  return messageBox_ ? messageBox_(request) : forms::ShowOwnedMessageBox(*this, request);
}

void FormOption::ComdokClick() {
  // Checked before the file is touched: a refused text loses neither the stored settings
  // nor what the user set in the dialog, which stays open.
  const std::optional<std::int16_t> unit = ParseUnitText(combTani_->currentText());
  if (!unit) {
    Ask(UnitRefusedMessage());
    combTani_->setFocus();
    return;
  }

  if (!MayReplaceSettingsFile())
    return;

  // A failure to open for writing comes back from Close, below.
  static_cast<void>(module_.settingsFile.OpenForOutput());
  Settings& s = module_.settings;
  s.unitMinutes = *unit;
  // A rounding frame with nothing selected keeps the value the settings hold now; the
  // display mode is 2 unless "every record" is selected.
  if (const auto v = SelectedOption(startOptions_))
    s.startRounding = *v;
  if (const auto v = SelectedOption(endOptions_))
    s.endRounding = *v;
  s.displayMode = displayOptions_[0]->isChecked() ? kEveryRecord : kFirstAndLastOfDate;
  module_.settingsFile.Write();
  const Status saved = module_.settingsFile.Close();
  if (!saved) {
    // The file keeps what it held; the new values are in the shared settings, and the
    // dialog stays open so that OK can be tried again.
    Ask(SaveFailedMessage(saved));
    return;
  }
  close();
}

bool FormOption::MayReplaceSettingsFile() {
  // Looked at now, not when the dialog opened: the file may have changed since.
  if (module_.settingsFile.OpenForInput()) {
    static_cast<void>(module_.settingsFile.Close());  // open for reading: closes without fail
    return true;
  }
  if (module_.settingsFile.lastInput() != ReadOutcome::kUnreadable)
    return true;
  return Ask(ReplaceUnreadableQuestion()) == QMessageBox::Yes;
}

void FormOption::ComdcancelClick() {
  close();
}

void FormOption::CmndtojiruClick() {
  close();
}

}  // namespace hakarin
