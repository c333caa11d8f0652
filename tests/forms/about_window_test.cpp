// The about window's handlers: the text set at load, from the build's author data, and OK.
#include "forms/about_window.h"

#include <gtest/gtest.h>

#include <cctype>

#include "tests/forms/form_fixture.h"

namespace hakarin {
namespace {

using forms::AboutWindow;

TEST(VersionText, FourLinesJoinedByCarriageReturnsOnly) {
  const forms::AuthorInfo a{"a@b.example", "https://b.example/", "1999", "作者 名"};
  EXPECT_EQ(forms::VersionText(a),
            "このソフトウェアはフリーソフトです\r"
            "E-Mail : a@b.example\r"
            "web URL : https://b.example/\r"
            "1999 作者 名");
}

using AboutTest = test::FormTest;

TEST_F(AboutTest, LoadCentresAndSetsTheBuildsAuthorTextAsFourLines) {
  test::FakeWindow& w = Open(AboutWindow::kName);
  EXPECT_EQ(w.centred, 1);
  EXPECT_FALSE(w.shownTopmost);  // shown by the one who opened it
  const std::string raw = w.Text("lablversion");
  EXPECT_EQ(raw.find('\n'), std::string::npos);
  std::vector<std::string> lines;
  for (std::size_t begin = 0;;) {
    const std::size_t end = raw.find('\r', begin);
    lines.push_back(raw.substr(begin, end - begin));
    if (end == std::string::npos)
      break;
    begin = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "このソフトウェアはフリーソフトです");
  EXPECT_EQ(lines[1].rfind("E-Mail : ", 0), 0u);
  EXPECT_GT(lines[1].size(), 9u);
  EXPECT_EQ(lines[2].rfind("web URL : ", 0), 0u);
  EXPECT_GT(lines[2].size(), 10u);
  // A four-digit year, one space, the name.
  ASSERT_GT(lines[3].size(), 5u);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(lines[3][i]))) << lines[3];
  EXPECT_EQ(lines[3][4], ' ');
  EXPECT_NE(lines[3][5], ' ');
}

TEST_F(AboutTest, OkUnloadsTheWindow) {
  test::FakeWindow& w = Open(AboutWindow::kName);
  w.Click("cmndOk");
  EXPECT_TRUE(w.unloaded);
}

}  // namespace
}  // namespace hakarin
