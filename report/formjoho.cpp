#include "report/formjoho.h"

#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <string>

#include "core/clock.h"
#include "report/elapsed_time.h"
#include "windows/form_controls.h"
#include "windows/form_geometry.h"

namespace hakarin {
namespace {

// Client area, in twips.
constexpr int kClientWidth = 5310;
constexpr int kClientHeight = 4575;

// The grid, in twips: the rows' top and pitch, each cell 15 taller than the pitch; the
// columns' left edges and widths. Within the start and the end group neighbouring cells
// overlap by 15, so their borders fall on one another and draw the grid lines.
constexpr int kRowTop = 1320;
constexpr int kRowPitch = 240;
constexpr int kCellHeight = 255;
constexpr std::array<int, kPageColumns> kColumnLeft = {240, 960, 1440, 2160, 3000, 3480, 4200};
constexpr std::array<int, kPageColumns> kColumnWidth = {735, 495, 615, 855, 495, 615, 855};

// The column headings above the grid, at the grid's columns.
constexpr int kHeadingTop = 1080;
constexpr std::array<const char*, kPageColumns> kHeadingNames = {
    "labltdate_0", "labltyobi_0",  "labltstime_0", "labltdate_1",
    "labltyobi_1", "labltstime_1", "labltktime"};

constexpr const char* kMonths[] = {"01", "02", "03", "04", "05", "06",
                                   "07", "08", "09", "10", "11", "12"};
constexpr const char* kYears[] = {"1998", "1999", "2000", "2001", "2002", "2003"};

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& text, int left) {
  return forms::AddButton(parent, name, text, forms::TwipsRect(left, 3960, 1095, 375),
                          forms::FormFont(9));
}

}  // namespace

MessageBoxRequest NoDataMessage() {
  return forms::TellingBox(QStringLiteral("該当データがありません。"), QMessageBox::Question);
}

MessageBoxRequest UnreadableLogMessage(const std::string& logError) {
  return forms::TellingBox(QString::fromStdString(logError), QMessageBox::Warning);
}

FormJoho::FormJoho(MainModule& module, QWidget* owner, MessageBoxFunction messageBox)
    // Fixed frame with a title and a close box, no minimise or maximise button; above
    // every other window.
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      module_(module),
      messageBox_(std::move(messageBox)) {
  setObjectName(QString::fromLatin1(kName));
  setWindowTitle(QStringLiteral("時間情報表示"));
  setFixedSize(forms::TwipsToPixels(kClientWidth), forms::TwipsToPixels(kClientHeight));
  // The window's font; the year and month boxes use it.
  setFont(forms::FormFont(12, true));
  // Closing the window, by its button or its close box, unloads it.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);

  const QFont boxLabelFont = forms::FormFont(14.25, true);
  const QFont groupFont = forms::FormFont(12);
  const QFont gridFont = forms::FormFont(9);

  combnen_ = forms::AddTextCombo(this, "combnen", forms::TwipsRect(240, 120, 1095, 360));
  forms::AddLabel(this, QStringLiteral("LablNen"), QStringLiteral("年"),
                  forms::TwipsRect(1440, 120, 375, 495), boxLabelFont,
                  Qt::AlignLeft | Qt::AlignTop);
  combtuki_ = forms::AddTextCombo(this, "combtuki", forms::TwipsRect(1800, 120, 855, 360));
  forms::AddLabel(this, QStringLiteral("labltuki"), QStringLiteral("月分"),
                  forms::TwipsRect(2760, 120, 735, 375), boxLabelFont,
                  Qt::AlignLeft | Qt::AlignTop);
  forms::AddLabel(this, QStringLiteral("Label1_0"), Utf8(kStartGroupTitle),
                  forms::TwipsRect(240, 720, 1815, 255), groupFont,
                  Qt::AlignHCenter | Qt::AlignTop);
  forms::AddLabel(this, QStringLiteral("Label1_1"), Utf8(kEndGroupTitle),
                  forms::TwipsRect(2160, 720, 1935, 255), groupFont,
                  Qt::AlignHCenter | Qt::AlignTop);

  for (int c = 0; c < kPageColumns; ++c) {
    forms::AddLabel(this, QString::fromLatin1(kHeadingNames[c]), Utf8(kColumnHeadings[c]),
                    forms::TwipsRect(kColumnLeft[c], kHeadingTop, kColumnWidth[c], kCellHeight),
                    gridFont, Qt::AlignHCenter | Qt::AlignTop);
  }

  for (int r = 0; r < kPageRows; ++r) {
    for (int c = 0; c < kPageColumns; ++c) {
      QLabel* l = forms::AddLabel(
          this, QStringLiteral("%1_%2").arg(QString::fromLatin1(kColumnNames[c])).arg(r),
          Utf8(kBlankCell),
          forms::TwipsRect(kColumnLeft[c], kRowTop + kRowPitch * r, kColumnWidth[c], kCellHeight),
          gridFont, Qt::AlignCenter);
      l->setFrameShape(QFrame::Box);
      l->setLineWidth(1);
      QPalette p = l->palette();
      p.setColor(QPalette::Window, Qt::white);
      p.setColor(QPalette::WindowText, Qt::black);
      l->setPalette(p);
      l->setAutoFillBackground(true);
      cells_[r][c] = l;
    }
  }

  QPushButton* hyoji = AddButton(this, "comdHyoji", QStringLiteral("再表示"), 240);
  comdtop_ = AddButton(this, "comdtop", QStringLiteral("先頭ページ"), 1440);
  comdnext_ = AddButton(this, "comdnext", QStringLiteral("次ページ"), 2640);
  QPushButton* tojiru = AddButton(this, "comdtojiru", QStringLiteral("閉じる"), 3960);
  connect(hyoji, &QPushButton::clicked, this, &FormJoho::ComdHyojiClick);
  connect(comdtop_, &QPushButton::clicked, this, &FormJoho::ComdtopClick);
  connect(comdnext_, &QPushButton::clicked, this, &FormJoho::ComdnextClick);
  connect(tojiru, &QPushButton::clicked, this, &FormJoho::ComdtojiruClick);

  FormLoad();
}

FormJoho::~FormJoho() = default;

void FormJoho::FormLoad() {
  // With the native window made, the window system can tell its frame, so the centring
  // uses the outer size where it is known before the window is mapped.
  winId();
  forms::CentreOnScreen(*this);
  // Topmost (a flag of the window) and shown without taking the focus.
  show();

  for (const char* m : kMonths)
    combtuki_->addItem(QString::fromLatin1(m));
  for (const char* y : kYears)
    combnen_->addItem(QString::fromLatin1(y));

  // Today's year and month as text, also when the year is not in the list.
  const std::string today = FormatDate(module_.clock().Now());
  forms::SetComboText(*combnen_, QString::fromStdString(std::string(TextCut(today, 1, 4))));
  forms::SetComboText(*combtuki_, QString::fromStdString(std::string(TextCut(today, 6, 2))));

  SaveWorkIdx = 1;
  ShowPage();
}

void FormJoho::ClearRows() {
  const QString blank = Utf8(kBlankCell);
  for (auto& row : cells_) {
    for (QLabel* l : row)
      l->setText(blank);
  }
}

void FormJoho::ShowPage() {
  ClearRows();

  // The month key as the boxes name it. Only six digits name a log file: any other text
  // the user typed (a one-digit month, letters, a longer year) names none.
  // The log and the settings are read afresh for every page, so settings saved in the
  // options show at once. A failure to write the defaults leaves them in the shared
  // settings; the page uses them.
  const QString key = combnen_->currentText() + combtuki_->currentText();
  const MainModule::MonthLoad loaded = module_.LoadMonthForReport(key.toStdString());
  if (loaded.log != ReadOutcome::kOk) {
    // The rows stay blank; SaveWorkIdx and the buttons stay as they were.
    Ask(loaded.log == ReadOutcome::kUnreadable ? UnreadableLogMessage(loaded.logError)
                                               : NoDataMessage());
    return;
  }

  comdtop_->setEnabled(false);
  comdnext_->setEnabled(false);

  const ReportPage page =
      BuildPage(module_.loadedLog, module_.settings, SaveWorkIdx, module_.clock().Now().year);

  for (int r = 0; r < kPageRows; ++r) {
    for (int c = 0; c < kPageColumns; ++c)
      cells_[r][c]->setText(QString::fromStdString(page.cells[r][c]));
  }
  if (page.firstPageUsable)
    comdtop_->setEnabled(true);
  SaveWorkIdx = page.nextIndex;
  if (page.nextPageUsable)
    comdnext_->setEnabled(true);
}

QMessageBox::StandardButton FormJoho::Ask(const MessageBoxRequest& request) {
  return messageBox_ ? messageBox_(request) : forms::ShowOwnedMessageBox(*this, request);
}

void FormJoho::ComdHyojiClick() {
  SaveWorkIdx = 1;
  ShowPage();
}

void FormJoho::ComdtopClick() {
  SaveWorkIdx = 1;
  ShowPage();
}

void FormJoho::ComdnextClick() {
  ShowPage();
}

void FormJoho::ComdtojiruClick() {
  close();
}

}  // namespace hakarin
