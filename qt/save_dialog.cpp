#include "qt/save_dialog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>

#include "qt/message_box.h"
#include "qt/wayland_dialog.h"

namespace hakarin::qt {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

QString QText(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The window as the portal names its parent: "x11:" and the window's id in hex on X11; on
// Wayland a handle would have to be exported first, so none (the dialog is then placed by
// the compositor on its own).
QString ParentWindowHandle(QWidget& parent) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return {};
  return QStringLiteral("x11:") + QString::number(parent.winId(), 16);
}

// While the portal's dialog is open, the window it belongs to takes no input and is not
// closed under the handler that waits (its close box asks again once the dialog is gone).
class InputBlock : public QObject {
 public:
  explicit InputBlock(QWidget& window) : window_(&window), wasEnabled_(window.isEnabled()) {
    window.setEnabled(false);
    window.installEventFilter(this);
  }
  ~InputBlock() override {
    if (window_) {
      window_->removeEventFilter(this);
      window_->setEnabled(wasEnabled_);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
  bool wasEnabled_;
};

}  // namespace

// Receives the Response of one request and ends the wait for it.
class PortalResponse : public QObject {
  Q_OBJECT
 public:
  explicit PortalResponse(QEventLoop& loop) : loop_(loop) {}

  bool answered = false;
  uint response = 2;
  QVariantMap results;

 public slots:
  void Response(uint code, const QVariantMap& values) {
    answered = true;
    response = code;
    results = values;
    loop_.quit();
  }

 private:
  QEventLoop& loop_;
};

QString SaveStartFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QDir(documents).exists())
    return documents;
  return QDir::homePath();
}

PortalAnswer AskPortalToSave(QWidget& parent, const forms::SaveFileRequest& request,
                             const QString& folder) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return {};
  // The request object's path follows from our name on the bus and the token, so that its
  // Response is listened for before the call can send it.
  const QString token =
      QStringLiteral("hakarin%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
  QString sender = bus.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  QString handle = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;

  QEventLoop loop;
  PortalResponse answer(loop);
  const auto listen = [&](const QString& path, bool on) {
    return on ? bus.connect(kPortalService, path, kRequestInterface, QStringLiteral("Response"),
                            &answer, SLOT(Response(uint, QVariantMap)))
              : bus.disconnect(kPortalService, path, kRequestInterface, QStringLiteral("Response"),
                               &answer, SLOT(Response(uint, QVariantMap)));
  };
  listen(handle, true);

  QVariantMap options;
  options.insert(QStringLiteral("handle_token"), token);
  options.insert(QStringLiteral("modal"), true);
  options.insert(QStringLiteral("current_name"), QText(request.proposedName));
  // A byte string ending in NUL, as the portal wants a path.
  options.insert(QStringLiteral("current_folder"), folder.toUtf8().append('\0'));
  QDBusMessage call = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, QStringLiteral("org.freedesktop.portal.FileChooser"),
      QStringLiteral("SaveFile"));
  call << ParentWindowHandle(parent) << QText(request.title) << options;
  const QDBusMessage reply = bus.call(call);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    listen(handle, false);
    return {};  // no portal, or one without a file chooser
  }
  const QString given = reply.arguments().front().value<QDBusObjectPath>().path();
  if (!given.isEmpty() && given != handle) {
    // An older portal names the request its own way.
    listen(handle, false);
    handle = given;
    listen(handle, true);
  }
  if (!answer.answered) {
    const InputBlock block(parent);
    loop.exec();
  }
  listen(handle, false);
  if (!answer.answered) {
    // The program is ending: the portal's dialog goes too.
    bus.call(QDBusMessage::createMethodCall(kPortalService, handle, kRequestInterface,
                                            QStringLiteral("Close")),
             QDBus::NoBlock);
    return {PortalAnswer::kCancelled, {}};
  }
  const QStringList uris = answer.results.value(QStringLiteral("uris")).toStringList();
  if (answer.response != 0 || uris.isEmpty())
    return {PortalAnswer::kCancelled, {}};
  const QUrl url(uris.front());
  if (!url.isLocalFile())
    return {PortalAnswer::kCancelled, {}};
  return {PortalAnswer::kChosen, url.toLocalFile().toStdString()};
}

std::optional<std::string> AskSaveFileName(QWidget& parent, const forms::SaveFileRequest& request) {
  const QString folder = SaveStartFolder();
  const PortalAnswer portal = AskPortalToSave(parent, request, folder);
  if (portal.kind == PortalAnswer::kChosen)
    return portal.path;
  if (portal.kind == PortalAnswer::kCancelled)
    return std::nullopt;

  QFileDialog dialog(&parent, QText(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QText(request.kindName) + QStringLiteral(" (*.") + QText(request.extension) +
                       QStringLiteral(")"));
  dialog.setDefaultSuffix(QText(request.extension));
  dialog.setDirectory(folder);
  dialog.selectFile(QText(request.proposedName));
  // It comes above the report window when that stays on top.
  KeepAboveTopmostWindows(dialog);
  MarkModalForCompositor(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace hakarin::qt

#include "save_dialog.moc"
