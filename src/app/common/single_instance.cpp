#include "app/common/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace veltor::app {

namespace {

constexpr const char* kProgram = "veltor";

// The address of a socket file; false when its path does not fit in one.
bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

std::string SocketPath(const std::filesystem::path& programDir) {
  return QFile::encodeName(SingleInstance::SocketName(programDir)).toStdString();
}

}  // namespace

// One connection taken from the socket: it carries one request, a line of at most
// kMaxRequestBytes, within the idle time; anything else is dropped.
class SingleInstance::Connection final : public QObject {
 public:
  Connection(SingleInstance& owner, int fd, QObject* parent)
      : QObject(parent), owner_(owner), fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { Consume(); });
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this,
            [this] { Drop(QStringLiteral("dropped: nothing whole came within a few seconds.")); });
    idle_.start(owner.idleTimeoutMs);
  }
  ~Connection() override {
    notifier_.setEnabled(false);
    ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

 private:
  void Consume() {
    if (done_) return;
    // Never more than one request's worth is taken in: beyond it the kernel holds the rest,
    // and the sender waits, until the connection is dropped.
    bool ended = false;
    while (buffer_.size() <= kMaxRequestBytes && buffer_.indexOf('\n') < 0) {
      char chunk[4096];
      const std::size_t room = static_cast<std::size_t>(kMaxRequestBytes + 1 - buffer_.size());
      const ssize_t n = ::recv(fd_, chunk, std::min(sizeof chunk, room), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        ended = true;  // the sender hung up, or the connection failed
        break;
      }
      buffer_.append(chunk, n);
    }
    const qsizetype end = buffer_.indexOf('\n');
    if (end >= 0 && end <= kMaxRequestBytes) {
      const QByteArray line = buffer_.left(end).trimmed();
      Finish();  // one request per connection: what follows it is not read
      if (line == "raise") {
        if (owner_.onMessage_) owner_.onMessage_(QString());
      } else if (line.startsWith("open ")) {
        if (owner_.onMessage_)
          owner_.onMessage_(QString::fromUtf8(QByteArray::fromBase64(line.mid(5))));
      }
      return;
    }
    if (buffer_.size() > kMaxRequestBytes) {
      Drop(QStringLiteral("dropped: it was longer than %1 bytes.").arg(kMaxRequestBytes));
    } else if (ended) {
      Finish();  // gone before a whole request: nothing to say
    }
  }

  void Drop(const QString& why) {
    if (done_) return;
    Finish();
    if (owner_.onRefused_)
      owner_.onRefused_(QStringLiteral("WARNING: A request to come forward was ") + why);
  }

  // Closed now; the object goes once the event loop is back.
  void Finish() {
    done_ = true;
    idle_.stop();
    notifier_.setEnabled(false);
    ::shutdown(fd_, SHUT_RDWR);
    deleteLater();
  }

  SingleInstance& owner_;
  int fd_;
  QSocketNotifier notifier_;
  QTimer idle_;
  QByteArray buffer_;
  bool done_ = false;
};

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
  onMessage_ = std::move(onMessage);
  onRefused_ = std::move(onRefused);
  const std::string path = SocketPath(programDir_);
  sockaddr_un address{};
  // Without a socket a second start simply finds no one to call.
  if (listenFd_ >= 0 || !AddressOf(path, address)) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // A socket file left by a killed instance: we hold the lock, so it is nobody's.
  ::unlink(path.c_str());
  // Only the user's own processes may connect: the file is made theirs alone before anyone
  // can connect (a socket takes no connection until it listens).
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return;
  }
  if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return;
  }
  listenFd_ = fd;
  socketPath_ = path;
  listening_ = new QObject(this);
  auto* listener = new QSocketNotifier(fd, QSocketNotifier::Read, listening_);
  connect(listener, &QSocketNotifier::activated, this, &SingleInstance::AcceptConnections);
}

void SingleInstance::AcceptConnections() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0) return;  // none waiting (or a connection that went before it was taken)
    // Its data, when it came before the connection was taken, wakes the notifier at once.
    new Connection(*this, fd, listening_);
  }
}

bool SingleInstance::Notify(const QString& listFile, int timeoutMs) {
  sockaddr_un address{};
  if (!AddressOf(SocketPath(programDir_), address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The connect (while the first instance's queue is full) and the writes wait this long.
  timeval limit{};
  limit.tv_sec = timeoutMs / 1000;
  limit.tv_usec = (timeoutMs % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  int connected = -1;
  do {
    connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) {
    ::close(fd);
    return false;
  }
  // The path travels encoded, so a name with a line break stays one request.
  const QByteArray request =
      listFile.isEmpty() ? QByteArray("raise\n") : "open " + listFile.toUtf8().toBase64() + "\n";
  qsizetype sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(fd, request.constData() + sent,
                             static_cast<std::size_t>(request.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += n;
  }
  ::close(fd);
  return sent == request.size();
}

void SingleInstance::Release() {
  delete listening_;  // the notifier and the open connections with it
  listening_ = nullptr;
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(socketPath_.c_str());
    socketPath_.clear();
  }
  lock_.Release();
}

}  // namespace veltor::app
