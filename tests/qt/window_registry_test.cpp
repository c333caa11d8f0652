// Each window exists at most once: also while its load step waits in a message box.
#include <gtest/gtest.h>

#include <QWidget>

#include "qt/window_registry.h"
#include "tests/qt/tray_fixture.h"

namespace hakarin::qt {
namespace {

TEST(WindowRegistry, ShowWhileTheFactoryRunsMakesNoSecondWindow) {
  test::TestApp();
  WindowRegistry registry;
  int made = 0;
  QWidget* nested = reinterpret_cast<QWidget*>(1);
  WindowRegistry::Factory factory;
  factory = [&]() -> QWidget* {
    ++made;
    // A second double-click arriving while the load step waits.
    nested = registry.Show("formjoho", factory);
    return new QWidget;
  };
  QWidget* w = registry.Show("formjoho", factory);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(nested, nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(registry.Show("formjoho", factory), w);  // open: only comes to the front
  EXPECT_EQ(made, 1);
}

TEST(WindowRegistry, ClosedWindowIsMadeAfresh) {
  test::TestApp();
  WindowRegistry registry;
  int made = 0;
  auto factory = [&]() -> QWidget* {
    ++made;
    return new QWidget;
  };
  QWidget* first = registry.Show("formjoho", factory);
  ASSERT_NE(first, nullptr);
  first->close();  // WA_DeleteOnClose
  test::Settle();
  EXPECT_EQ(registry.Find("formjoho"), nullptr);
  ASSERT_NE(registry.Show("formjoho", factory), nullptr);
  EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace hakarin::qt
