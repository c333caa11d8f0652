// What the documents tell a user about the menu and the files, held against the program
// itself: the README, the manual page of hakarin and the read-me of the Windows zip each
// list the menu's commands in the menu's order and the files the program makes beside the
// logs, so that a command or a file added later cannot be left out of one of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/alive_note.h"
#include "core/holidays.h"
#include "core/log_file.h"
#include "core/program_settings.h"
#include "core/settings_file.h"
#include "forms/days_window.h"
#include "forms/options_dialog.h"
#include "forms/tray_form.h"

namespace hakarin::forms {
namespace {

std::string Source(const std::string& relative) {
  const char* dir = std::getenv("HAKARIN_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(dir ? dir : ".") / relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text between `from` (after it) and the first `to` after it; empty when `from` is
// not there.
std::string Between(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t begin = text.find(from);
  if (begin == std::string::npos)
    return {};
  const std::size_t start = begin + from.size();
  return text.substr(start, text.find(to, start) - start);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The commands of the tray's menu, in order, and its number of separators.
std::vector<std::string> MenuCommands() {
  std::vector<std::string> commands;
  for (const MenuItem& item : TrayMenu().items) {
    if (item.caption != "-")
      commands.push_back(item.caption);
  }
  return commands;
}

// The files the program keeps beside the logs, the log of a month written with `month`
// in place of its six digits.
std::set<std::string> ProgramFiles(const std::string& month) {
  std::string log = LogFile::FileNameForKey("202612").value_or("");
  log.replace(log.find("202612"), 6, month);
  return {log, SettingsFile::kFileName, ProgramSettingsFile::kFileName, AliveNote::kFileName,
          AliveNote::kKeptFileName};
}

// Those and the files the user may put there for the program to read.
std::set<std::string> ProgramAndUserFiles(const std::string& month) {
  std::set<std::string> files = ProgramFiles(month);
  files.insert(Holidays::kFileName);
  return files;
}

// Whether `commands` appear in `text` in this order.
::testing::AssertionResult InOrder(const std::string& text,
                                   const std::vector<std::string>& commands) {
  std::size_t at = 0;
  for (const std::string& command : commands) {
    const std::size_t found = text.find(command, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << command << " missing or out of order in:\n" << text;
    at = found + command.size();
  }
  return ::testing::AssertionSuccess();
}

std::string CaptionOf(const FormDescription& form, std::string_view name) {
  const Control* control = form.Find(name);
  return control ? control->caption : std::string();
}

TEST(DocumentsTest, MenuHasSixCommandsAndFourSeparators) {
  // What the documents below are held to; a change of the menu changes this first.
  EXPECT_EQ(MenuCommands().size(), 6u);
  EXPECT_EQ(TrayMenu().items.size() - MenuCommands().size(), 4u);
}

TEST(DocumentsTest, ReadmeListsTheMenuAndTheFiles) {
  const std::string readme = Source("README.md");
  const std::vector<std::string> commands = MenuCommands();
  const std::string menu = Between(readme, "Right-click the icon: the menu —", "\n\n");
  EXPECT_TRUE(InOrder(menu, commands));
  // Every count of the commands (the desktops' table, the note on Plasma's panel).
  const char* const kNumbers[] = {"zero", "one",   "two",   "three", "four", "five",
                                  "six",  "seven", "eight", "nine",  "ten"};
  const std::string count = std::string(kNumbers[commands.size()]) + " commands";
  std::size_t counts = 0;
  for (std::size_t at = 0; (at = readme.find(" commands", at)) != std::string::npos; ++at) {
    const std::size_t word = readme.rfind(' ', at - 1) + 1;
    const std::string said = readme.substr(word, at + 9 - word);
    for (const char* number : kNumbers) {
      if (said == std::string(number) + " commands") {
        EXPECT_EQ(said, count);
        ++counts;
      }
    }
  }
  EXPECT_GE(counts, 3u);

  // The table of the files in the directory of the logs: its first column.
  std::set<std::string> files;
  for (const std::string& line : Lines(Between(readme, "| file | content |", "\n\n"))) {
    if (line.starts_with("| `"))
      files.insert(line.substr(3, line.find('`', 3) - 3));
  }
  EXPECT_EQ(files, ProgramAndUserFiles("yyyymm"));
}

TEST(DocumentsTest, ManualPageListsTheMenuAndTheFiles) {
  const std::string page = Source("docs/man/hakarin.1.in");
  // The menu: a tagged paragraph per command, its tag in bold.
  std::vector<std::string> commands;
  const std::vector<std::string> icon = Lines(Between(page, ".SS The icon", ".SH OPTIONS"));
  for (std::size_t i = 0; i + 1 < icon.size(); ++i) {
    if (icon[i] == ".TP" && icon[i + 1].starts_with(".B "))
      commands.push_back(icon[i + 1].substr(3));
  }
  EXPECT_EQ(commands, MenuCommands());

  // FILES: the tags that name a file of the directory (not a path of its own).
  std::set<std::string> files;
  const std::vector<std::string> section = Lines(Between(page, ".SH FILES", ".SH SEE ALSO"));
  for (std::size_t i = 0; i + 1 < section.size(); ++i) {
    if (section[i] != ".TP" || !section[i + 1].starts_with(".I "))
      continue;
    std::string name = section[i + 1].substr(3);
    for (std::size_t at; (at = name.find("\\-")) != std::string::npos;)
      name.erase(at, 1);
    if (name.find('/') == std::string::npos)
      files.insert(name);
  }
  EXPECT_EQ(files, ProgramAndUserFiles("yyyymm"));
  // The alive note holds the period's START and the last moment seen: two moments.
  const std::string alive =
      Between(Between(page, ".SH FILES", ".SH SEE ALSO"), ".I .hakarin\\-alive\n", ".TP");
  EXPECT_NE(alive.find("two moments"), std::string::npos) << alive;
}

TEST(DocumentsTest, WindowsReadMeListsTheMenuTheFilesAndTheSettingsBelowThem) {
  const std::string readme = Source("packaging/windows-readme.txt");
  const std::vector<std::string> commands = MenuCommands();
  // The list in the first paragraph, one line or several.
  std::string listed = Between(readme, "メニュー（", "）");
  for (std::size_t at; (at = listed.find('\n')) != std::string::npos;)
    listed.erase(at, 1);
  std::string joined;
  for (const std::string& command : commands)
    joined += (joined.empty() ? "" : "、") + command;
  EXPECT_EQ(listed, joined);

  // The section on the menu: a line per command, the command first.
  std::vector<std::string> described;
  for (const std::string& line : Lines(Between(readme, "■ メニュー\n", "\n\n"))) {
    if (line.starts_with("  ") && line[2] != ' ')
      described.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  EXPECT_EQ(described, commands);
  // What the windows below those commands offer of this program's own.
  for (const std::string& caption : {CaptionOf(DaysWindowDescription(), DaysWindow::kSaveButton),
                                     CaptionOf(OptionsDialogDescription(), "chekAway"),
                                     CaptionOf(OptionsDialogDescription(), "chekIdle"),
                                     CaptionOf(OptionsDialogDescription(), "chekSleep")}) {
    EXPECT_FALSE(caption.empty());
    EXPECT_NE(readme.find("「" + caption + "」"), std::string::npos) << caption;
  }

  // The files made beside hakarin.exe: a line each, the name first.
  std::set<std::string> files;
  for (const std::string& line : Lines(Between(readme, "作られるファイル", "\n\n"))) {
    if (line.starts_with("    ") && line[4] != ' ')
      files.insert(line.substr(4, line.find(' ', 4) - 4));
  }
  EXPECT_EQ(files, ProgramFiles("YYYYMM"));
}

}  // namespace
}  // namespace hakarin::forms
