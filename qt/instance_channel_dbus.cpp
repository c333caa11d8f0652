#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <string>

#include "platform/instance_identity.h"
#include "qt/instance_channel.h"

namespace hakarin::qt {
namespace {

const QString kPath = QStringLiteral("/org/hakarin/Hakarin");
const QString kInterface = QStringLiteral("org.hakarin.Hakarin.Instance");
constexpr int kReplyTimeoutMs = 5000;
constexpr unsigned long kPollMs = 50;

// The bus name of the instance of `dir`: a digest of the directory's identity, so that
// every name of the directory reaches the same instance (and since a path holds characters
// that a bus name may not).
QString BusName(const std::filesystem::path& dir) {
  std::string identity = platform::DirectoryIdentity(dir);
  if (identity.empty())
    identity = dir.lexically_normal().string();
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(identity), QCryptographicHash::Sha256);
  return QStringLiteral("org.hakarin.Hakarin.D") + QString::fromLatin1(digest.left(16).toHex());
}

std::string Text(const QString& s) {
  return s.toStdString();
}

// The object on the bus: one method takes a command word, the other hands the sender the
// proof that this is the instance (its locked directory's descriptor).
class ChannelObject : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.hakarin.Hakarin.Instance")
 public:
  ChannelObject(int lockedDirectory, InstanceChannel::Handler handler)
      : lockedDirectory_(lockedDirectory), handler_(std::move(handler)) {}

 public slots:
  Q_SCRIPTABLE void Command(const QString& word) {
    if (!FromThisUser())
      return;
    if (!handler_(word.toStdString())) {
      sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("知らないコマンドです: ") + word);
      return;
    }
    // Taken once the event loop has come to the command, which the handler put before this
    // answer: an instance that stops listening before then (it is ending) never answers,
    // and the sender, told so when the instance has gone, starts in its place rather than
    // lose the command.
    setDelayedReply(true);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [listening = QPointer<ChannelObject>(this), bus = connection(),
         reply = message().createReply()] {
          if (listening)
            bus.send(reply);
        },
        Qt::QueuedConnection);
  }

  // The descriptor the instance lock is held on: a sender that can take the lock through it
  // while a fresh open of the directory cannot knows that this process holds the lock.
  Q_SCRIPTABLE QDBusUnixFileDescriptor Proof() {
    if (!FromThisUser() || lockedDirectory_ < 0)
      return {};
    return QDBusUnixFileDescriptor(lockedDirectory_);
  }

 private:
  // Only the user's own programs may command the instance: a session bus open to other
  // users must not let them end it or open its windows, nor have its directory's descriptor.
  bool FromThisUser() {
    const auto uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid())
      return true;
    sendErrorReply(QDBusError::AccessDenied,
                   QStringLiteral("このＨＫＲを動かしている利用者からではありません"));
    return false;
  }

  int lockedDirectory_;
  InstanceChannel::Handler handler_;
};

// The errors of a call to an instance that has stopped listening as it ends: its object or
// its connection is gone.
bool InstanceWentAway(const QDBusMessage& reply) {
  const QDBusError::ErrorType type = QDBusError(reply).type();
  return type == QDBusError::UnknownObject || type == QDBusError::UnknownMethod ||
         type == QDBusError::UnknownInterface || type == QDBusError::ServiceUnknown ||
         type == QDBusError::NoReply || type == QDBusError::Disconnected;
}

// Asks the connection `owner` that holds the instance's name for its proof and checks it:
// proven, certainly not the instance, or neither (no proof could be had either way), with
// what to tell in the last two cases.
struct Checked {
  bool proven = false;
  bool notInstance = false;
  std::string why;
};
Checked CheckProof(QDBusConnection& bus, const QString& owner, const std::filesystem::path& dir) {
  if (!bus.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing))
    return {false, false, "このセッションバスはファイル記述子を渡せません"};
  const QDBusMessage call =
      QDBusMessage::createMethodCall(owner, kPath, kInterface, QStringLiteral("Proof"));
  const QDBusMessage reply = bus.call(call, QDBus::Block, kReplyTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    return {false, false, "証明を求めても答えがありません (" + Text(reply.errorMessage()) + ")"};
  }
  const QList<QVariant> args = reply.arguments();
  const QDBusUnixFileDescriptor fd = args.isEmpty()
                                         ? QDBusUnixFileDescriptor()
                                         : qvariant_cast<QDBusUnixFileDescriptor>(args.first());
  if (!fd.isValid())
    return {false, false, "証明としてファイル記述子が返りませんでした"};
  const platform::LockProof proof = platform::ProveInstanceLock(fd.fileDescriptor(), dir);
  switch (proof.outcome) {
    case platform::LockProof::Outcome::kHolder:
      return {true, false, {}};
    case platform::LockProof::Outcome::kNotHolder:
      return {false, true, proof.why};
    case platform::LockProof::Outcome::kUnknown:
      break;
  }
  return {false, false, proof.why};
}

class DBusInstanceChannel final : public InstanceChannel {
 public:
  DBusInstanceChannel(QString name, std::unique_ptr<ChannelObject> object)
      : name_(std::move(name)), object_(std::move(object)) {}
  ~DBusInstanceChannel() override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kPath);
    (void)bus.interface()->unregisterService(name_);  // gone with the process in any case
  }

 private:
  QString name_;
  std::unique_ptr<ChannelObject> object_;
};

}  // namespace

InstanceChannel::Opened InstanceChannel::Listen(const std::filesystem::path& dir,
                                                std::intptr_t lockedDirectory, Handler handler) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return {};
  auto object =
      std::make_unique<ChannelObject>(static_cast<int>(lockedDirectory), std::move(handler));
  if (!bus.registerObject(kPath, object.get(), QDBusConnection::ExportScriptableSlots)) {
    return {nullptr,
            "セッションバスにコマンドの受け口を作れません: " + Text(bus.lastError().message())};
  }
  const QString name = BusName(dir);
  const auto reply =
      bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
    bus.unregisterObject(kPath);
    std::string why = Text(reply.error().message());
    if (reply.isValid()) {
      // Not an error of the bus: another connection holds the name.
      const auto pid = bus.interface()->servicePid(name);
      const auto uid = bus.interface()->serviceUid(name);
      why = "ほかのプロセスが持っています";
      if (pid.isValid())
        why += " (pid " + std::to_string(pid.value());
      if (uid.isValid())
        why += std::string(pid.isValid() ? "、" : " (") + "uid " + std::to_string(uid.value());
      if (pid.isValid() || uid.isValid())
        why += ")";
      why += "。後から起動した hakarin --show のコマンドはこのＨＫＲに届きません";
    }
    return {nullptr, "セッションバスの名前 " + Text(name) + " を取れません: " + why};
  }
  return {std::make_unique<DBusInstanceChannel>(name, std::move(object)), {}};
}

Status InstanceChannel::Send(const std::filesystem::path& dir, std::string_view word,
                             std::chrono::milliseconds wait,
                             const std::function<bool()>& instanceRuns) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    return Status::Error("セッションバスに接続できないため、起動中のＨＫＲにコマンドを渡せません");
  }
  const QString name = BusName(dir);
  // The instance takes its name once it has started; until then it holds only its lock.
  QElapsedTimer waited;
  waited.start();
  while (!bus.interface()->isServiceRegistered(name).value()) {
    if (!instanceRuns()) {
      return Status::Error("起動中のＨＫＲは終了したため、コマンドを渡せません");
    }
    if (waited.elapsed() >= wait.count()) {
      return Status::Error(
          "起動中のＨＫＲがセッションバスで見つからないため、コマンドを渡せません");
    }
    QThread::msleep(kPollMs);
  }
  // Whoever holds the name gets the command: it must be this user's instance that records
  // in `dir`, the one holding the directory's lock. Asked of the connection that holds the
  // name now, and the command sent to that very connection.
  const QString owner = bus.interface()->serviceOwner(name).value();
  const auto uid = bus.interface()->serviceUid(owner);
  if (owner.isEmpty() || !uid.isValid()) {
    return Status::Error(
        "起動中のＨＫＲがセッションバスからいなくなったため、コマンドを渡せません");
  }
  if (uid.value() != ::getuid()) {
    return Status::Error("セッションバスの名前 " + Text(name) + " を持つのは別の利用者 (uid " +
                         std::to_string(uid.value()) +
                         ") のプロセスです。起動中のＨＫＲではないため、コマンドを渡しません");
  }
  // Proven by the lock itself, not by the pid the bus names (which is a pid of the bus
  // daemon's namespace, another one in a sandbox or a container) nor by the kernel's table
  // of locks (which may not be there, and numbers its holders in yet another way).
  const auto pid = bus.interface()->servicePid(owner);
  const std::string holder =
      "セッションバスの名前 " + Text(name) + " を持つプロセス" +
      (pid.isValid() ? " (pid " + std::to_string(pid.value()) + ")" : std::string());
  const Checked checked = CheckProof(bus, owner, dir);
  // An instance that began to end after it was found, and stopped listening: until it has
  // gone, or another has taken its place.
  const auto again = [&] {
    return Send(dir, word, wait - std::chrono::milliseconds(waited.elapsed()), instanceRuns);
  };
  if (!checked.proven && !checked.notInstance && waited.elapsed() < wait.count() &&
      bus.interface()->serviceOwner(name).value() != owner)
    return again();
  if (checked.notInstance) {
    return Status::Error(holder + " は、" + dir.string() +
                         " で記録しているＨＫＲではありません。コマンドを渡しません（そのプロセスが"
                         "名前を横取りしています: " +
                         checked.why + "）");
  }
  if (!checked.proven) {
    return Status::Error(holder + " が " + dir.string() +
                         " で記録しているＨＫＲであることを確かめられないため、コマンドを渡しま"
                         "せん（" +
                         checked.why + "）");
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(owner, kPath, kInterface, QStringLiteral("Command"));
  call << QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
  const QDBusMessage reply = bus.call(call, QDBus::Block, kReplyTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage && InstanceWentAway(reply) &&
      waited.elapsed() < wait.count())
    return again();
  if (reply.type() == QDBusMessage::ErrorMessage) {
    return Status::Error("起動中のＨＫＲがコマンドを受け付けませんでした: " +
                         Text(reply.errorMessage()));
  }
  return Status::Ok();
}

}  // namespace hakarin::qt

#include "instance_channel_dbus.moc"
