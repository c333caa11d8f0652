// The options dialog on a settings file that exists but cannot be read (a FIFO, a link
// that leads to itself, a directory): the dialog says so and shows the defaults, the file
// stays, and OK replaces it only after a Yes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "forms/formoption.h"
#include "tests/forms/form_fixture.h"

namespace hakarin {
namespace {

using forms::BoxAnswer;
using test::FakeWindow;

struct UnreadableCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
  bool replaceable;  // whether a Yes can replace it (a directory cannot be)
};

class UnreadableSettingsTest : public test::FormTest,
                               public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableSettingsTest, TheDialogSaysSoAndOkAsksBeforeItReplacesTheFile) {
  const UnreadableCase& c = GetParam();
  c.make(SettingsPath());
  const auto type = std::filesystem::symlink_status(SettingsPath()).type();
  FakeWindow& f = Open(forms::FormOption::kName);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].prompt.rfind("HK.ini を読み込めません", 0), 0u) << boxes.asked[0].prompt;
  EXPECT_EQ(f.Text("combTani"), "15");
  EXPECT_EQ(f.Selected(), "optnStaSute,optnEndSute,optnSubete");
  EXPECT_EQ(std::filesystem::symlink_status(SettingsPath()).type(), type);

  // No (here Esc): nothing is written and the dialog stays with the user's values.
  f.Type("combTani", "30");
  f.Click("comdok");
  ASSERT_EQ(boxes.asked.size(), 2u);
  EXPECT_EQ(boxes.asked[1], forms::ReplaceUnreadableQuestion());
  // Yes and No, the question icon, No the default.
  EXPECT_EQ(test::KindOf(boxes.asked[1]),
            (test::BoxKind{forms::BoxButtons::kYesNo, forms::BoxIcon::kQuestion,
                           forms::DefaultButton::kSecond}));
  EXPECT_EQ(std::filesystem::symlink_status(SettingsPath()).type(), type);
  EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\n");
  ASSERT_FALSE(f.unloaded);
  EXPECT_EQ(f.Text("combTani"), "30");

  // Yes: replaced, when a file can take its place.
  boxes.next = {BoxAnswer::kYes};
  f.Click("comdok");
  if (c.replaceable) {
    EXPECT_TRUE(f.unloaded);
    EXPECT_EQ(test::ReadBytes(SettingsPath()), "30,1,1,1\r\n");
  } else {
    ASSERT_EQ(boxes.asked.size(), 4u);
    // hakarin.ini was written; the box says that only HK.ini was not.
    EXPECT_EQ(boxes.asked[3].prompt.rfind(
                  "hakarin.ini は保存しましたが、HK.ini は保存できませんでした。", 0),
              0u)
        << boxes.asked[3].prompt;
    EXPECT_EQ(std::filesystem::symlink_status(SettingsPath()).type(), type);
    EXPECT_FALSE(f.unloaded);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSettingsTest,
                         ::testing::Values(UnreadableCase{"fifo",
                                                          [](const std::filesystem::path& p) {
                                                            ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
                                                          },
                                                          true},
                                           UnreadableCase{"symlink_loop",
                                                          [](const std::filesystem::path& p) {
                                                            std::filesystem::create_symlink(
                                                                p.filename(), p);
                                                          },
                                                          false},
                                           UnreadableCase{"directory",
                                                          [](const std::filesystem::path& p) {
                                                            std::filesystem::create_directory(p);
                                                          },
                                                          false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hakarin
