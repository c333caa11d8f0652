// What a program directory holds, read with the program's own readers: the crash-state
// checker builds every state a power loss could leave and asks this program what the log
// or the settings file then reads as. One request a line on stdin, fields split by tabs;
// one answer a line on stdout, flushed at once.
//
//   log<TAB>DIR<TAB>KEY     the month's log, as the recorder loads it before a rewrite:
//                           "found<TAB>FRESH" then a tab and DATE,WEEKDAY,TIME,KIND for
//                           each record line read (DATE and TIME in hexadecimal, so every
//                           byte of a damaged line comes through), FRESH the empty slots
//                           its count declares beyond them; or "notfound", "unreadable"
//   settings<TAB>DIR        HK.ini: "found<TAB>read<TAB>U,S,E,D" ("read" or "partial":
//                           whether all four values were read), or "notfound", "unreadable"
//   periods<TAB>DIR         the next run of the program on the state, at 1998/03/01 10:00:00
//                           (its start ends a period left without an END, records START,
//                           then END): "paired" when then every START of the logs, month
//                           after month, is followed by exactly one END before the next
//                           START, else "unpaired" and the kinds in order. DIR is changed.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/log_file.h"
#include "core/main_module.h"
#include "core/settings_file.h"
#include "platform/os.h"
#include "tests/support/fixed_clock.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

const char* OutcomeName(hakarin::ReadOutcome outcome) {
  return outcome == hakarin::ReadOutcome::kNotFound ? "notfound" : "unreadable";
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

std::string ReadLog(const hakarin::LogFile& logs, const std::string& key) {
  const hakarin::LogFile::Reading month = logs.Read(key);
  if (month.outcome != hakarin::ReadOutcome::kOk)
    return OutcomeName(month.outcome);
  const hakarin::LoadedLog& log = month.log;
  // The recorder writes back every record line, and the empty slots up to the count.
  const std::int64_t fresh = std::max<std::int64_t>(0, log.recordCount - log.FilledSlots());
  std::string out = "found\t" + std::to_string(fresh);
  for (std::int64_t i = 1; i <= log.FilledSlots(); ++i) {
    const hakarin::LogRecord r = log.Slot(i);
    out += '\t' + Hex(r.date) + ',' + std::to_string(r.weekday) + ',' + Hex(r.time) + ',' +
           std::to_string(r.kind);
  }
  return out;
}

std::string ReadSettings(hakarin::SettingsFile& file) {
  // As a fresh start reads it: values the file does not give stay 0.
  const hakarin::SettingsFile::Loaded loaded = file.LoadOrDefaults();
  if (loaded.outcome != hakarin::ReadOutcome::kOk)
    return OutcomeName(loaded.outcome);
  const hakarin::Settings& s = loaded.values;
  return std::string("found\t") + (loaded.complete ? "read" : "partial") + '\t' +
         std::to_string(s.unitMinutes) + ',' + std::to_string(s.startRounding) + ',' +
         std::to_string(s.endRounding) + ',' + std::to_string(s.displayMode);
}

std::string NextRunPeriods(const std::string& dir) {
  hakarin::FixedClock clock({1998, 3, 1, 10, 0, 0});
  hakarin::platform::OsFileSystem fs;
  hakarin::MainModule m(dir, clock, fs);
  const hakarin::MainModule::RunStart run = m.BeginRun();
  if (!run.started || !m.RecordUsageEvent(hakarin::kEnd))
    return "unsaved";
  std::vector<std::string> logs;
  for (const std::string& name : fs.ListNames(dir)) {
    if (name.size() == 12 && name.starts_with("HK") && name.ends_with(".dat"))
      logs.push_back(name.substr(2, 6));
  }
  std::sort(logs.begin(), logs.end());
  std::string kinds;
  const hakarin::LogFile files(fs, dir);
  for (const std::string& key : logs) {
    const hakarin::LogFile::Reading month = files.Read(key);
    if (month.outcome != hakarin::ReadOutcome::kOk)
      return "unreadable " + key;
    for (std::int64_t i = 1; i <= month.log.FilledSlots(); ++i)
      kinds += month.log.Slot(i).kind == hakarin::kStart ? 'S' : 'E';
  }
  // S E S E ...: each START and its one END.
  bool paired = kinds.size() % 2 == 0;
  for (std::size_t i = 0; paired && i < kinds.size(); ++i)
    paired = kinds[i] == (i % 2 == 0 ? 'S' : 'E');
  return paired ? "paired" : "unpaired " + kinds;
}

}  // namespace

int main() {
  hakarin::platform::OsFileSystem fs;
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::vector<std::string> f = SplitTabs(line);
    std::string answer;
    if (f.size() == 3 && f[0] == "log") {
      answer = ReadLog(hakarin::LogFile(fs, f[1]), f[2]);
    } else if (f.size() == 2 && f[0] == "periods") {
      answer = NextRunPeriods(f[1]);
    } else if (f.size() == 2 && f[0] == "settings") {
      hakarin::SettingsFile file(fs, f[1]);
      answer = ReadSettings(file);
    } else {
      std::fprintf(stderr, "state_reader: bad request: %s\n", line.c_str());
      return 2;
    }
    std::cout << answer << '\n' << std::flush;
  }
  return 0;
}
