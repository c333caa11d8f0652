// The shut-down command against a logind stand-in (python3-dbusmock's logind template) on
// a private bus that the program takes for the system bus: Yes makes exactly one PowerOff
// call, No and Cancel make none, and END is recorded once on every road.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include "platform/power_off.h"
#include "tests/qt/tray_fixture.h"

#ifndef HAKARIN_TEST_PYTHON
#error "HAKARIN_TEST_PYTHON: a python3 that has python3-dbusmock"
#endif

namespace hakarin {
namespace {

using test::PumpUntil;

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// A private dbus-daemon standing in for the system bus, with the logind mock on it.
class LogindStandIn : public ::testing::Environment {
 public:
  void SetUp() override {
    bus_.setProgram(QStringLiteral("dbus-daemon"));
    bus_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
    bus_.start();
    ASSERT_TRUE(bus_.waitForStarted(10000)) << "dbus-daemon: " << bus_.errorString().toStdString();
    ASSERT_TRUE(bus_.waitForReadyRead(10000));
    const QByteArray address = bus_.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    // Read by libdbus when the program first asks for the system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    test::TestApp();

    mock_.setProgram(QStringLiteral(HAKARIN_TEST_PYTHON));
    mock_.setArguments({QStringLiteral("-m"), QStringLiteral("dbusmock"),
                        QStringLiteral("--template"), QStringLiteral("logind")});
    mock_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock_.start();
    ASSERT_TRUE(mock_.waitForStarted(10000));
    QDBusConnection bus = QDBusConnection::systemBus();
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    ASSERT_TRUE(
        PumpUntil([&] { return bus.interface()->isServiceRegistered(kLogind).value(); }, 20000))
        << "the logind mock did not come up";
  }

  void TearDown() override {
    for (QProcess* p : {&mock_, &bus_}) {
      p->terminate();
      if (!p->waitForFinished(5000))
        p->kill();
    }
  }

 private:
  QProcess bus_;
  QProcess mock_;
};

const auto* const kStandIn = ::testing::AddGlobalTestEnvironment(new LogindStandIn);

QDBusMessage CallMock(const QString& method, const QVariantList& args) {
  QDBusMessage m = QDBusMessage::createMethodCall(
      kLogind, kPath, QStringLiteral("org.freedesktop.DBus.Mock"), method);
  m.setArguments(args);
  return QDBusConnection::systemBus().call(m);
}

// The interactive flag of every PowerOff call the mock received.
std::vector<bool> PowerOffCalls() {
  const QDBusMessage reply =
      CallMock(QStringLiteral("GetMethodCalls"), {QStringLiteral("PowerOff")});
  std::vector<bool> calls;
  if (reply.type() != QDBusMessage::ReplyMessage) {
    ADD_FAILURE() << reply.errorMessage().toStdString();
    return calls;
  }
  const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    quint64 time = 0;
    QVariantList args;
    arg.beginStructure();
    arg >> time >> args;
    arg.endStructure();
    calls.push_back(!args.isEmpty() && args[0].toBool());
  }
  arg.endArray();
  return calls;
}

// PowerOff that accepts (as logind does when allowed) or refuses (as polkit would).
void SetPowerOffRefused(bool refused) {
  const QString code = refused ? QStringLiteral(
                                     "raise dbus.exceptions.DBusException('Access denied', "
                                     "name='org.freedesktop.DBus.Error.AccessDenied')")
                               : QString();
  const QDBusMessage reply =
      CallMock(QStringLiteral("AddMethod"),
               {kManager, QStringLiteral("PowerOff"), QStringLiteral("b"), QString(), code});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

struct RoadCase {
  const char* name;
  forms::BoxAnswer answer;
  bool refused;
  std::size_t powerOffCalls;
  std::vector<int> recorded;  // right after the command
  bool ends;
};

class ShutDownOverDBus : public test::TrayFixture, public ::testing::WithParamInterface<RoadCase> {
 protected:
  void SetUp() override {
    // Fails unless the bus is the stand-in's: a real logind would switch this computer off.
    ASSERT_EQ(CallMock(QStringLiteral("ClearCalls"), {}).type(), QDBusMessage::ReplyMessage);
    window.setPowerOff(&platform::RequestPowerOff);  // the real request this time
    form.FormLoad();
  }
};

TEST_P(ShutDownOverDBus, AnswerAndLogindDecide) {
  const RoadCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(SetPowerOffRefused(c.refused));
  boxes.next = {c.answer};
  form.OnShutDown();
  const std::vector<bool> calls = PowerOffCalls();
  EXPECT_EQ(calls.size(), c.powerOffCalls);
  for (bool interactive : calls)
    EXPECT_FALSE(interactive);  // never asks for a password
  EXPECT_EQ(Kinds(), c.recorded);
  EXPECT_EQ(ended, c.ends ? 1 : 0);
  // Whatever follows (the system stopping it, or the user ending it later): an accepted
  // request was the end; otherwise the later unload records END as every unload does.
  form.FormUnload();
  std::vector<int> after = c.recorded;
  if (!c.ends)
    after.push_back(2);
  EXPECT_EQ(Kinds(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ShutDownOverDBus,
    ::testing::Values(RoadCase{"yes", forms::BoxAnswer::kYes, false, 1, {2}, true},
                      RoadCase{"no", forms::BoxAnswer::kNo, false, 0, {}, false},
                      RoadCase{"cancel", forms::BoxAnswer::kCancel, false, 0, {}, false},
                      RoadCase{"yes_refused", forms::BoxAnswer::kYes, true, 1, {2}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestPowerOff, TellsWhyLogindRefused) {
  // Only ever against the stand-in: a real logind would switch this computer off.
  ASSERT_NO_FATAL_FAILURE(SetPowerOffRefused(true));
  const Status st = platform::RequestPowerOff();
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.message().find("AccessDenied"), std::string::npos) << st.message();
  ASSERT_NO_FATAL_FAILURE(SetPowerOffRefused(false));
  EXPECT_TRUE(platform::RequestPowerOff().ok());
}

}  // namespace
}  // namespace hakarin
