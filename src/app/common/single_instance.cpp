#include "app/common/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <chrono>

namespace veltor::app {

namespace {
constexpr const char* kProgram = "veltor";
}  // namespace

SingleInstance::SingleInstance(std::filesystem::path programDir, QObject* parent)
    : QObject(parent), programDir_(std::move(programDir)) {}

SingleInstance::~SingleInstance() { Release(); }

QString SingleInstance::SocketName(const std::filesystem::path& programDir) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(programDir, ec);
  const QByteArray key = QCryptographicHash::hash(
      QByteArray::fromStdString((ec ? programDir : canonical).string()), QCryptographicHash::Sha1);
  const QString name = QStringLiteral("veltor-") + QString::fromLatin1(key.toHex().left(16));
  // The runtime folder is the user's own (mode 0700); without one the socket sits in the
  // program folder itself, which is the user's too.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) return QDir(runtime).filePath(name);
  return QDir(QString::fromStdString(programDir.string()))
      .filePath(QStringLiteral("veltor.socket"));
}

SingleInstance::Role SingleInstance::Claim() {
  using Outcome = platform::ProgramDirLock::Outcome;
  Outcome outcome = lock_.Acquire(programDir_, kProgram, std::chrono::milliseconds(0));
  if (outcome == Outcome::kBusy && lock_.LastHolder().program != kProgram) {
    // A console command is writing: it lets go within moments.
    outcome = lock_.Acquire(programDir_, kProgram, platform::LockWaitFromEnvironment());
  }
  switch (outcome) {
    case Outcome::kHeld:
      return Role::kFirst;
    case Outcome::kBusy:
      if (lock_.LastHolder().program == kProgram) return Role::kSecond;
      error_ = QStringLiteral("The program folder %1 is in use by %2 (process %3).")
                   .arg(QString::fromStdString(programDir_.string()),
                        QString::fromStdString(lock_.LastHolder().program))
                   .arg(lock_.LastHolder().pid);
      return Role::kError;
    case Outcome::kError:
      error_ = QString::fromStdString(lock_.Error());
      return Role::kError;
  }
  return Role::kError;
}

void SingleInstance::Listen(std::function<void(const QString& listFile)> onMessage,
                            std::function<void(const QString& line)> onRefused) {
  const QString name = SocketName(programDir_);
  // A socket file left by a killed instance: we hold the lock, so it is nobody's.
  QLocalServer::removeServer(name);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) return;  // a second start then simply finds no one to call
  connect(server_, &QLocalServer::newConnection, this, [this, onMessage, onRefused] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      // Never more than one request's worth is taken in: beyond it the kernel holds the rest,
      // and the sender waits, until the connection is dropped.
      socket->setReadBufferSize(kMaxRequestBytes + 1);
      auto* idle = new QTimer(socket);
      idle->setSingleShot(true);
      auto drop = [socket, onRefused](const QString& why) {
        if (onRefused) onRefused(QStringLiteral("WARNING: A request to come forward was ") + why);
        socket->abort();
        socket->deleteLater();
      };
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(idle, &QTimer::timeout, socket, [drop] {
        drop(QStringLiteral("dropped: nothing whole came within a few seconds."));
      });
      auto consume = [socket, idle, onMessage, drop] {
        if (!idle->isActive()) return;  // its one request was handled
        if (socket->canReadLine()) {
          const QByteArray line = socket->readLine(kMaxRequestBytes + 1).trimmed();
          idle->stop();
          if (line == "raise") {
            onMessage(QString());
          } else if (line.startsWith("open ")) {
            onMessage(QString::fromUtf8(QByteArray::fromBase64(line.mid(5))));
          }
          socket->disconnectFromServer();  // one request per connection
          return;
        }
        if (socket->bytesAvailable() > kMaxRequestBytes) {
          idle->stop();
          drop(QStringLiteral("dropped: it was longer than %1 bytes.").arg(kMaxRequestBytes));
        }
      };
      connect(socket, &QLocalSocket::readyRead, socket, consume);
      idle->start(idleTimeoutMs);
      // What came before the connection was taken is there already.
      if (socket->bytesAvailable() > 0) QTimer::singleShot(0, socket, consume);
    }
  });
}

bool SingleInstance::Notify(const QString& listFile, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(SocketName(programDir_));
  if (!socket.waitForConnected(timeoutMs)) return false;
  // The path travels encoded, so a name with a line break stays one request.
  const QByteArray request =
      listFile.isEmpty() ? QByteArray("raise\n") : "open " + listFile.toUtf8().toBase64() + "\n";
  socket.write(request);
  const bool sent = socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return sent;
}

void SingleInstance::Release() {
  if (server_ != nullptr) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
  lock_.Release();
}

}  // namespace veltor::app
