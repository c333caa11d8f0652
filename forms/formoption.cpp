#include "forms/formoption.h"

#include <array>
#include <string>
#include <utility>

#include "core/notice.h"
#include "core/utf8.h"
#include "forms/controls.h"

namespace hakarin::forms {
namespace {

constexpr int kMinUnit = 1;
constexpr int kMaxUnit = 60;

constexpr const char* kUnitBox = "combTani";
// The program's own settings (hakarin.ini), below the row of buttons.
constexpr const char* kSleepCheck = "chekSleep";
constexpr const char* kAwayCheck = "chekAway";
constexpr const char* kAwayLabel = "lablAway";
constexpr const char* kAwayBox = "combAway";
constexpr const char* kAwayMinuteLabel = "lablAwayFun";
// Time without input, beside the lock.
constexpr const char* kIdleCheck = "chekIdle";
constexpr const char* kIdleLabel = "lablIdle";
constexpr const char* kIdleBox = "combIdle";
constexpr const char* kIdleMinuteLabel = "lablIdleFun";
// The minutes the away box shows while locks are not followed, and the idle box while
// idle time is not.
constexpr int kAwayMinutesShownWhenOff = 30;
constexpr int kIdleMinutesShownWhenOff = 10;
// The minutes each of the two boxes offers in its list.
constexpr std::array<int, 7> kMinuteItems = {5, 10, 15, 30, 60, 90, 120};
// The daily target below them, and the working weekdays (Monday first).
constexpr const char* kTargetCheck = "chekTarget";
constexpr const char* kTargetBox = "combTarget";
constexpr const char* kTargetHint = "lablTarget";
constexpr const char* kWorkDaysLabel = "lablKinmubi";
constexpr std::array<const char*, 7> kWorkDayChecks = {"chekKinmu1", "chekKinmu2", "chekKinmu3",
                                                       "chekKinmu4", "chekKinmu5", "chekKinmu6",
                                                       "chekKinmu7"};
constexpr std::array<const char*, 7> kWorkDayCaptions = {"月", "火", "水", "木", "金", "土", "日"};
// The target the box shows while there is none.
constexpr int kTargetShownWhenOff = 8 * 60;
// Each frame's option buttons, in the order of the values they stand for (1, 2, 3).
constexpr std::array<const char*, 3> kStartOptions = {"optnStaSute", "optnStaAge", "optnStaTikai"};
constexpr std::array<const char*, 3> kEndOptions = {"optnEndSute", "optnEndAge", "optnEndTikai"};
constexpr std::array<const char*, 2> kDisplayOptions = {"optnSubete", "optnItibu"};

// A label and beside it a frame with the three rounding options (truncate, round up, to
// the nearer), laid out alike for the start and the end time; all in twips.
struct RoundingRow {
  const char* label;
  const char* labelText;
  int labelTop;
  const char* frame;
  int frameTop;
  const std::array<const char*, 3>& options;
  int nearerWidth;  // the last option's width, which differs between the two rows
};

void AddRoundingRow(FormDescription& f, const RoundingRow& row) {
  f.controls.push_back(Label(row.label, {120, row.labelTop, 1455, 255}, row.labelText));
  f.controls.push_back(Frame(row.frame, {1800, row.frameTop, 3735, 615}));
  f.controls.push_back(Option(row.frame, row.options[0], {240, 240, 975, 255}, "切り捨て"));
  f.controls.push_back(Option(row.frame, row.options[1], {1320, 240, 1095, 255}, "切り上げ"));
  f.controls.push_back(
      Option(row.frame, row.options[2], {2400, 240, row.nearerWidth, 255}, "近い方へ"));
  // Round up reaches one band into to the nearer.
  f.sharedEdges.push_back({{row.options[1], row.options[2]}, 15});
}

FormDescription Describe() {
  FormDescription f;
  f.name = FormOption::kName;
  f.caption = "オプション";
  f.clientWidth = 5745;
  // The program's own settings add seven rows below the buttons.
  f.clientHeight = 6780;
  // Fixed frame with a title and a close box, and a button of its own in the task bar.
  f.style = {.closeBox = true, .taskBar = true, .topmost = false};
  // Taller than first designed by the rows of the program's own settings, and growing with
  // them: centred in the work area.
  f.placement = Placement::kCentredInWorkArea;
  f.font = {9, false};

  const Font unitFont{9.75, false};
  f.controls = {
      Label("labltanni", {120, 240, 975, 255}, "単位時間", unitFont),
      // Its text is "15" until the settings are shown.
      TextCombo(kUnitBox, {1080, 120, 735, 300}, "15"),
      Label("Lablfun", {1920, 240, 255, 255}, "分", unitFont),
  };
  AddRoundingRow(f,
                 {"lablstamarume", "開始時間の丸め", 840, "framstamaru", 600, kStartOptions, 1095});
  AddRoundingRow(f,
                 {"lablendmaru", "終了時間の丸め", 1440, "framendmaru", 1200, kEndOptions, 1215});
  f.controls.push_back(Label("lablhoho", {120, 2040, 855, 255}, "表示方法"));
  f.controls.push_back(Frame("flamhoho", {1800, 1800, 3735, 1215}));
  f.controls.push_back(
      Option("flamhoho", kDisplayOptions[0], {240, 240, 2415, 375}, "すべてを表示する"));
  f.controls.push_back(Option("flamhoho", kDisplayOptions[1], {240, 720, 3135, 255},
                              "同日付は最初と最後のみ表示する"));
  f.controls.push_back(Button("comdok", {360, 3240, 1455, 375}, "OK"));
  f.controls.push_back(Button("comdcancel", {2160, 3240, 1455, 375}, "キャンセル"));
  f.controls.push_back(Button("cmndtojiru", {3960, 3240, 1455, 375}, "閉じる"));
  f.controls.push_back(Check(kSleepCheck, {120, 3840, 5505, 255},
                             "スリープの前に END を、復帰の後に START を記録する"));
  f.controls.push_back(
      Check(kAwayCheck, {120, 4200, 5505, 255}, "画面のロックが続いたら離席として記録する"));
  f.controls.push_back(Label(kAwayLabel, {480, 4680, 2415, 255}, "離席とするロックの長さ"));
  f.controls.push_back(TextCombo(kAwayBox, {3000, 4560, 855, 300}, "30"));
  f.controls.push_back(Label(kAwayMinuteLabel, {3960, 4680, 255, 255}, "分"));
  f.controls.push_back(
      Check(kIdleCheck, {120, 4980, 5505, 255}, "操作がない時間が続いたら離席として記録する"));
  f.controls.push_back(Label(kIdleLabel, {480, 5460, 2415, 255}, "離席とする操作のない時間"));
  f.controls.push_back(TextCombo(kIdleBox, {3000, 5340, 855, 300}, "10"));
  f.controls.push_back(Label(kIdleMinuteLabel, {3960, 5460, 255, 255}, "分"));
  f.controls.push_back(Check(kTargetCheck, {120, 5880, 1335, 255}, "1日の目標"));
  f.controls.push_back(TextCombo(kTargetBox, {1560, 5760, 855, 300}, "8:00"));
  f.controls.push_back(Label(kTargetHint, {2520, 5880, 3105, 255}, "時間:分、または分"));
  f.controls.push_back(Label(kWorkDaysLabel, {480, 6300, 735, 255}, "勤務日"));
  for (std::size_t d = 0; d < kWorkDayChecks.size(); ++d) {
    const int left = 1320 + static_cast<int>(d) * 615;
    f.controls.push_back(Check(kWorkDayChecks[d], {left, 6300, 555, 255}, kWorkDayCaptions[d]));
  }

  // The unit box first, then the buttons, then the options frame by frame.
  f.tabOrder = {kUnitBox, "comdok", "comdcancel", "cmndtojiru"};
  for (const auto* options : {&kStartOptions, &kEndOptions}) {
    for (const char* o : *options)
      f.tabOrder.push_back(o);
  }
  for (const char* o : kDisplayOptions)
    f.tabOrder.push_back(o);
  // The program's own settings after all the others.
  for (const char* c :
       {kSleepCheck, kAwayCheck, kAwayBox, kIdleCheck, kIdleBox, kTargetCheck, kTargetBox})
    f.tabOrder.push_back(c);
  for (const char* c : kWorkDayChecks)
    f.tabOrder.push_back(c);

  // Esc presses キャンセル.
  f.cancelButton = "comdcancel";
  // The unit label reaches one band into the unit box; the three frames stand one band
  // over one another.
  f.sharedEdges.push_back({{"labltanni", kUnitBox}, 15});
  f.sharedEdges.push_back({{"framstamaru", "framendmaru", "flamhoho"}, 15});
  return f;
}

// Selects the option standing for `value` (the first for 1, ...), or none for a value
// outside the frame's set.
template <std::size_t N>
void SelectOption(FormWindow& window, const std::array<const char*, N>& options, int value) {
  for (const char* o : options)
    window.SetChecked(o, false);
  if (value >= 1 && value <= static_cast<int>(N))
    window.SetChecked(options[static_cast<std::size_t>(value - 1)], true);
}

// The value of the selected option (1 for the first, ...), or nothing when none is.
template <std::size_t N>
std::optional<std::int16_t> SelectedOption(const FormWindow& window,
                                           const std::array<const char*, N>& options) {
  for (std::size_t i = 0; i < N; ++i) {
    if (window.IsChecked(options[i]))
      return static_cast<std::int16_t>(i + 1);
  }
  return std::nullopt;
}

// Blanks as Unicode has them (White_Space): the ASCII ones, the no-break spaces, the
// ideographic space a Japanese input method types, and the rest.
bool IsBlank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

const FormDescription& FormOptionDescription() {
  static const FormDescription description = Describe();
  return description;
}

static std::optional<int> ParseWholeText(std::string_view text, int min, int max) {
  // Digits and blanks as ASCII: full-width digits, as a Japanese input method types them,
  // count as the digits they show; nothing else outside ASCII is allowed.
  std::string t;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8(text.substr(i));
    if (c.length == 0)
      return std::nullopt;
    i += c.length;
    if (c.code >= U'０' && c.code <= U'９') {
      t.push_back(static_cast<char>('0' + (c.code - U'０')));
    } else if (IsBlank(c.code)) {
      t.push_back(' ');
    } else if (c.code < 0x80) {
      t.push_back(static_cast<char>(c.code));
    } else {
      return std::nullopt;
    }
  }
  const std::size_t first = t.find_first_not_of(' ');
  if (first == std::string::npos)
    return std::nullopt;
  const std::string_view trimmed =
      std::string_view(t).substr(first, t.find_last_not_of(' ') - first + 1);
  if (trimmed.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::string_view digits =
      trimmed.substr(std::min(trimmed.find_first_not_of('0'), trimmed.size() - 1));
  if (digits.size() > std::to_string(max).size())
    return std::nullopt;
  int value = 0;
  for (const char d : digits)
    value = value * 10 + (d - '0');
  if (value < min || value > max)
    return std::nullopt;
  return value;
}

std::optional<std::int16_t> ParseUnitText(std::string_view text) {
  const std::optional<int> unit = ParseWholeText(text, kMinUnit, kMaxUnit);
  if (!unit)
    return std::nullopt;
  return static_cast<std::int16_t>(*unit);
}

std::optional<int> ParseAwayText(std::string_view text) {
  return ParseWholeText(text, 1, kMaxAwayAfterMinutes);
}

std::optional<int> ParseIdleText(std::string_view text) {
  return ParseWholeText(text, 1, kMaxIdleAfterMinutes);
}

std::optional<int> ParseTargetText(std::string_view text) {
  // Hours and minutes around a colon (a full-width one as a Japanese input method types it),
  // or minutes alone.
  std::size_t colon = text.find(':');
  std::size_t colonLength = 1;
  if (colon == std::string_view::npos) {
    colon = text.find("：");
    colonLength = std::string_view("：").size();
  }
  if (colon == std::string_view::npos)
    return ParseWholeText(text, 1, kMaxTargetMinutes);
  const std::optional<int> hours = ParseWholeText(text.substr(0, colon), 0, 24);
  const std::string_view minutesText = text.substr(colon + colonLength);
  const std::optional<int> minutes = ParseWholeText(minutesText, 0, 59);
  // The minutes in two digits: "8:5" is not meant as 8:05.
  std::size_t digits = 0;
  for (std::size_t i = 0; i < minutesText.size();) {
    const Utf8Char c = DecodeUtf8(minutesText.substr(i));
    i += c.length == 0 ? 1 : c.length;
    if ((c.code >= U'0' && c.code <= U'9') || (c.code >= U'０' && c.code <= U'９'))
      ++digits;
  }
  if (!hours || !minutes || digits != 2)
    return std::nullopt;
  const int total = *hours * 60 + *minutes;
  if (total < 1 || total > kMaxTargetMinutes)
    return std::nullopt;
  return total;
}

std::string TargetText(int minutes) {
  const int rest = minutes % 60;
  return std::to_string(minutes / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

BoxRequest UnitRefusedMessage() {
  return TellingBox("単位時間には 1 から 60 までの整数（分）を指定してください。",
                    BoxIcon::kWarning);
}

BoxRequest AwayRefusedMessage() {
  return TellingBox("離席とするロックの長さには 1 から 1440 までの整数（分）を指定してください。",
                    BoxIcon::kWarning);
}

BoxRequest IdleRefusedMessage() {
  return TellingBox("離席とする操作のない時間には 1 から 1440 までの整数（分）を指定してください。",
                    BoxIcon::kWarning);
}

BoxRequest TargetRefusedMessage() {
  return TellingBox(
      "1日の目標には 0:01 から 24:00 までの時間:分か、1 から 1440 "
      "までの整数（分）を指定してください。",
      BoxIcon::kWarning);
}

BoxRequest WorkDaysRefusedMessage() {
  return TellingBox("勤務日を1日以上選んでください。", BoxIcon::kWarning);
}

BoxRequest SaveFailedMessage(const Status& settings, const Status& program) {
  const std::string hk = SettingsFile::kFileName;
  const std::string ini = ProgramSettingsFile::kFileName;
  // The two files are replaced one after the other: the box says which one now holds the
  // new values, so that nobody takes a saved file for the old one.
  if (settings && !program) {
    return TellingBox(
        hk + " は保存しましたが、" + ini + " は保存できませんでした。\n" + program.message(),
        BoxIcon::kWarning);
  }
  if (!settings && program) {
    return TellingBox(
        ini + " は保存しましたが、" + hk + " は保存できませんでした。\n" + settings.message(),
        BoxIcon::kWarning);
  }
  return TellingBox("設定を保存できませんでした。\n" + settings.message() +
                        (program ? std::string() : "\n" + program.message()),
                    BoxIcon::kWarning);
}

BoxRequest UnreadableSettingsMessage(const Status& st) {
  return TellingBox(
      st.message() + "\nOK で保存するときは、このファイルを置き換えてよいか確かめます。",
      BoxIcon::kWarning);
}

BoxRequest ReplaceUnreadableQuestion() {
  return {
      "設定ファイル HK.ini は読み込めないままです。この設定で置き換えますか？\n"
      "置き換えると、今のファイルの中身は失われます。",
      BoxButtons::kYesNo, BoxIcon::kQuestion, DefaultButton::kSecond};
}

void FormOption::FormLoad() {
  window_.Centre();

  for (int i = kMinUnit; i <= kMaxUnit; ++i)
    window_.AddItem(kUnitBox, (i < 10 ? "0" : "") + std::to_string(i));

  // Creates the file with the defaults when there is none, even if the user then
  // cancels. A failure to write them leaves the dialog showing the defaults; OK tells of
  // a file that cannot be written. A file that exists but cannot be read stays as it is;
  // the dialog shows the defaults and says so.
  const SettingsFile::Loaded loaded = module_.LoadOrCreateSettings();
  ShowSettings(loaded.values);
  for (const int minutes : kMinuteItems) {
    window_.AddItem(kAwayBox, std::to_string(minutes));
    window_.AddItem(kIdleBox, std::to_string(minutes));
  }
  for (const int minutes : {6 * 60, 7 * 60, 7 * 60 + 30, 7 * 60 + 45, 8 * 60, 9 * 60})
    window_.AddItem(kTargetBox, TargetText(minutes));
  ShowProgramSettings();
  window_.SetFocus(kUnitBox);
  if (loaded.outcome == ReadOutcome::kUnreadable) {
    Notice(loaded.status.message());
    window_.ShowBox(UnreadableSettingsMessage(loaded.status));
  }
}

void FormOption::Click(std::string_view name) {
  static constexpr std::pair<std::string_view, void (FormOption::*)()> kClicks[] = {
      {"comdok", &FormOption::ComdokClick},         {"comdcancel", &FormOption::ComdcancelClick},
      {"cmndtojiru", &FormOption::CmndtojiruClick}, {kAwayCheck, &FormOption::ChekAwayClick},
      {kIdleCheck, &FormOption::ChekIdleClick},     {kTargetCheck, &FormOption::ChekTargetClick},
  };
  DispatchClick(*this, kClicks, name);
}

void FormOption::ShowSettings(const Settings& s) {
  shownSettings_ = s;
  // The number as it is, without a leading zero: "5", although the list item is "05".
  window_.SetText(kUnitBox, std::to_string(s.unitMinutes));
  SelectOption(window_, kStartOptions, s.startRounding);
  SelectOption(window_, kEndOptions, s.endRounding);
  SelectOption(window_, kDisplayOptions, s.displayMode);
}

void FormOption::ShowProgramSettings() {
  // As the file holds them; what does not read is told, and the defaults shown.
  const ProgramSettingsFile::Loaded loaded = module_.LoadProgramSettings();
  for (const std::string& problem : loaded.problems)
    Notice(problem);
  const ProgramSettings& p = loaded.values;
  window_.SetChecked(kSleepCheck, p.sleepRecords);
  window_.SetChecked(kAwayCheck, p.awayAfterMinutes > 0);
  window_.SetText(kAwayBox, std::to_string(p.awayAfterMinutes > 0 ? p.awayAfterMinutes
                                                                  : kAwayMinutesShownWhenOff));
  ChekAwayClick();
  window_.SetChecked(kIdleCheck, p.idleAfterMinutes > 0);
  window_.SetText(kIdleBox, std::to_string(p.idleAfterMinutes > 0 ? p.idleAfterMinutes
                                                                  : kIdleMinutesShownWhenOff));
  ChekIdleClick();
  window_.SetChecked(kTargetCheck, p.targetMinutes > 0);
  window_.SetText(kTargetBox,
                  TargetText(p.targetMinutes > 0 ? p.targetMinutes : kTargetShownWhenOff));
  for (std::size_t d = 0; d < kWorkDayChecks.size(); ++d)
    window_.SetChecked(kWorkDayChecks[d], IsWorkDay(p.workDays, static_cast<int>(d) + 1));
  ChekTargetClick();
  shownProgramSettings_ = p;
}

void FormOption::ChekTargetClick() {
  const bool on = window_.IsChecked(kTargetCheck);
  window_.SetEnabled(kTargetBox, on);
  for (const char* c : kWorkDayChecks)
    window_.SetEnabled(c, on);
}

void FormOption::ChekAwayClick() {
  // The minutes are kept while the box is off, only not used; their labels are drawn
  // disabled with them.
  const bool on = window_.IsChecked(kAwayCheck);
  for (const char* c : {kAwayBox, kAwayLabel, kAwayMinuteLabel})
    window_.SetEnabled(c, on);
}

void FormOption::ChekIdleClick() {
  const bool on = window_.IsChecked(kIdleCheck);
  for (const char* c : {kIdleBox, kIdleLabel, kIdleMinuteLabel})
    window_.SetEnabled(c, on);
}

void FormOption::ComdokClick() {
  // Checked before the file is touched: a refused text loses neither the stored settings
  // nor what the user set in the dialog, which stays open.
  const std::optional<std::int16_t> unit = ParseUnitText(window_.Text(kUnitBox));
  if (!unit) {
    window_.ShowBox(UnitRefusedMessage());
    window_.SetFocus(kUnitBox);
    return;
  }
  // The minutes count only while their check box is on. What the dialog does not show
  // stays as the file held it.
  ProgramSettings program = shownProgramSettings_;
  program.awayAfterMinutes = 0;
  program.sleepRecords = window_.IsChecked(kSleepCheck);
  if (window_.IsChecked(kAwayCheck)) {
    const std::optional<int> away = ParseAwayText(window_.Text(kAwayBox));
    if (!away) {
      window_.ShowBox(AwayRefusedMessage());
      window_.SetFocus(kAwayBox);
      return;
    }
    program.awayAfterMinutes = *away;
  }
  program.idleAfterMinutes = 0;
  if (window_.IsChecked(kIdleCheck)) {
    const std::optional<int> idle = ParseIdleText(window_.Text(kIdleBox));
    if (!idle) {
      window_.ShowBox(IdleRefusedMessage());
      window_.SetFocus(kIdleBox);
      return;
    }
    program.idleAfterMinutes = *idle;
  }
  // The target and the working days likewise; while the target is off the working days
  // stay as they were.
  program.targetMinutes = 0;
  if (window_.IsChecked(kTargetCheck)) {
    const std::optional<int> target = ParseTargetText(window_.Text(kTargetBox));
    if (!target) {
      window_.ShowBox(TargetRefusedMessage());
      window_.SetFocus(kTargetBox);
      return;
    }
    WorkDays days = 0;
    for (std::size_t d = 0; d < kWorkDayChecks.size(); ++d) {
      if (window_.IsChecked(kWorkDayChecks[d]))
        days |= 1U << (d + 1);
    }
    if (days == 0) {
      window_.ShowBox(WorkDaysRefusedMessage());
      window_.SetFocus(kWorkDayChecks[0]);
      return;
    }
    program.targetMinutes = *target;
    program.workDays = days;
  }

  if (!MayReplaceSettingsFile())
    return;

  Settings s = shownSettings_;
  s.unitMinutes = *unit;
  // A rounding frame with nothing selected keeps the value the dialog was shown; the
  // display mode is 2 unless "every record" is selected.
  if (const auto v = SelectedOption(window_, kStartOptions))
    s.startRounding = *v;
  if (const auto v = SelectedOption(window_, kEndOptions))
    s.endRounding = *v;
  s.displayMode = window_.IsChecked(kDisplayOptions[0]) ? kEveryRecord : kFirstAndLastOfDate;
  const Status saved = module_.SaveSettings(s);
  // The running program follows at once, whether or not the file could be written.
  module_.UseProgramSettings(program);
  const Status programSaved = module_.SaveProgramSettings(program);
  if (!saved || !programSaved) {
    // A file not written keeps what it held; the dialog stays open with the new values, so
    // that OK can be tried again.
    window_.ShowBox(SaveFailedMessage(saved, programSaved));
    return;
  }
  window_.Unload();
}

bool FormOption::MayReplaceSettingsFile() {
  // Looked at now, not when the dialog opened: the file may have changed since.
  if (module_.LookAtSettingsFile() != ReadOutcome::kUnreadable)
    return true;
  return window_.ShowBox(ReplaceUnreadableQuestion()) == BoxAnswer::kYes;
}

void FormOption::ComdcancelClick() {
  window_.Unload();
}

void FormOption::CmndtojiruClick() {
  window_.Unload();
}

}  // namespace hakarin::forms
