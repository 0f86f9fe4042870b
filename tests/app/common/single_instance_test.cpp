// One window per program folder: the first claims the folder and listens, a second finds it
// and hands over its list file; a console command holding the folder for long is an error, not
// a second window.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/common/single_instance.h"
#include "support/temp_dir.h"

using veltor::app::SingleInstance;

namespace {

// This process's resident memory, in bytes.
long long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

sockaddr_un AddressOf(const QString& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(socketPath);
  std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
  return address;
}

// A client of the socket as any program of the user's may be one: a plain stream socket.
class Client {
 public:
  explicit Client(const QString& socketPath) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const sockaddr_un address = AddressOf(socketPath);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  bool Connected() const { return connected_; }
  bool Send(const QByteArray& bytes) {
    return ::send(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL) ==
           bytes.size();
  }
  // The window has closed its end (asked without waiting).
  bool ClosedByPeer() const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if ((p.revents & POLLHUP) != 0) return true;
    char c;
    return ::recv(fd_, &c, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Another of the user's processes: it connects to the socket and sends `bytes` bytes without a
// line end, as fast as it is let, then ends. Answers its process id.
pid_t SendWithoutLineEnd(const QString& socketPath, std::size_t bytes) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = AddressOf(socketPath);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) _exit(2);
  static char chunk[65536];
  std::memset(chunk, 'A', sizeof chunk);
  for (std::size_t sent = 0; sent < bytes;) {
    const ssize_t n = send(fd, chunk, std::min(sizeof chunk, bytes - sent), MSG_NOSIGNAL);
    if (n <= 0) _exit(0);  // the window dropped us
    sent += static_cast<std::size_t>(n);
  }
  _exit(1);  // all of it was taken
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.Path().string()));
  }

  void aSecondWindowHandsItsListFileToTheFirst() {
    veltor::testing::TempDir home;
    SingleInstance first(home.Path());
    QCOMPARE(first.Claim(), SingleInstance::Role::kFirst);
    QStringList received;
    first.Listen([&](const QString& file) { received << file; });

    SingleInstance second(home.Path());
    QCOMPARE(second.Claim(), SingleInstance::Role::kSecond);
    const QString odd = QStringLiteral("/home/ada/my lists/two\nlines.vxl");
    QVERIFY(second.Notify(odd));
    QVERIFY(second.Notify(QString()));
    QTRY_COMPARE(received, (QStringList{odd, QString()}));

    // Another folder is another window.
    veltor::testing::TempDir other;
    SingleInstance third(other.Path());
    QCOMPARE(third.Claim(), SingleInstance::Role::kFirst);

    // Once the first has gone, the next start is the first again.
    first.Release();
    SingleInstance again(home.Path());
    QCOMPARE(again.Claim(), SingleInstance::Role::kFirst);
  }

  // Another process of the user's that sends without end, or nothing at all: the window takes
  // in no more than one request's worth, drops the connection and says so.
  void aConnectionThatSendsTooMuchOrNothingIsDropped() {
    veltor::testing::TempDir home;
    SingleInstance first(home.Path());
    QCOMPARE(first.Claim(), SingleInstance::Role::kFirst);
    first.idleTimeoutMs = 200;
    QStringList received, refused;
    first.Listen([&](const QString& file) { received << file; },
                 [&](const QString& line) { refused << line; });

    const long long before = ResidentBytes();
    const pid_t sender = SendWithoutLineEnd(SingleInstance::SocketName(home.Path()), 10u << 20);
    QVERIFY(sender > 0);
    int status = 0;
    QElapsedTimer waited;
    waited.start();
    while (waitpid(sender, &status, WNOHANG) == 0 && waited.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!WIFEXITED(status)) kill(sender, SIGKILL);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the sender was not dropped");
    QVERIFY2(ResidentBytes() - before < (10 << 20),
             qPrintable(QString::number(ResidentBytes() - before)));
    QCOMPARE(refused, QStringList{QStringLiteral(
                          "WARNING: A request to come forward was dropped: it was longer than "
                          "8192 bytes.")});
    QVERIFY(received.isEmpty());

    // Silent for longer than the window waits.
    Client silent(SingleInstance::SocketName(home.Path()));
    QVERIFY(silent.Connected());
    QTRY_VERIFY_WITH_TIMEOUT(silent.ClosedByPeer(), 5000);
    QCOMPARE(refused.size(), 2);
    QCOMPARE(refused.back(), QStringLiteral("WARNING: A request to come forward was dropped: "
                                            "nothing whole came within a few seconds."));

    // Half a request, then gone: nothing is done and nothing said.
    {
      Client half(SingleInstance::SocketName(home.Path()));
      QVERIFY(half.Connected());
      QVERIFY(half.Send("open L3gudnhs"));
    }
    QTest::qWait(50);
    QVERIFY(received.isEmpty());
    QCOMPARE(refused.size(), 2);

    // A well-formed request still comes through; what follows it on the connection is not read.
    Client two(SingleInstance::SocketName(home.Path()));
    QVERIFY(two.Connected());
    QVERIFY(two.Send("raise\nopen " + QByteArray("/x.vxl").toBase64() + "\n"));
    QTRY_COMPARE(received, QStringList{QString()});
    QTRY_VERIFY(two.ClosedByPeer());
    QTest::qWait(50);
    QCOMPARE(received, QStringList{QString()});
    QVERIFY(first.Notify(QStringLiteral("/lists/a.vxl")));
    QTRY_COMPARE(received, (QStringList{QString(), QStringLiteral("/lists/a.vxl")}));
    QCOMPARE(refused.size(), 2);
  }

  // A socket file left by an instance that was killed: the next first instance takes its
  // place; the socket is the user's alone; a release takes the file away.
  void aStaleSocketIsReplacedAndTheSocketIsTheUsersAlone() {
    veltor::testing::TempDir home;
    const QString name = SingleInstance::SocketName(home.Path());
    const QByteArray path = QFile::encodeName(name);
    {
      // What a killed window leaves: the file of a socket that nobody listens on.
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      const sockaddr_un address = AddressOf(name);
      QVERIFY(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
      ::close(fd);
    }
    SingleInstance before(home.Path());
    QCOMPARE(before.Claim(), SingleInstance::Role::kFirst);
    before.Release();
    QVERIFY(QFile::exists(name));  // the stale file is still there: the lock was all it took

    SingleInstance first(home.Path());
    QCOMPARE(first.Claim(), SingleInstance::Role::kFirst);
    QStringList received;
    first.Listen([&](const QString& file) { received << file; });
    struct stat st {};
    QVERIFY(::stat(path.constData(), &st) == 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    QCOMPARE(st.st_mode & 077, static_cast<mode_t>(0));  // nothing for the group or others
    SingleInstance second(home.Path());
    QCOMPARE(second.Claim(), SingleInstance::Role::kSecond);
    QVERIFY(second.Notify(QStringLiteral("/lists/b.vxl")));
    QTRY_COMPARE(received, QStringList{QStringLiteral("/lists/b.vxl")});

    if (geteuid() == 0) {
      // Another user (here root's child turned nobody) cannot connect at all.
      const pid_t other = fork();
      if (other == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = AddressOf(name);
        _exit(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 1
                                                                                              : 0);
      }
      int status = -1;
      QCOMPARE(waitpid(other, &status, 0), other);
      QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "another user could connect");
    }

    first.Release();
    QVERIFY(!QFile::exists(name));
    QVERIFY(!second.Notify(QString()));
  }

  void aConsoleCommandThatHoldsTheFolderIsAnError() {
    veltor::testing::TempDir home;
    // The console's marker, as a writing command holds it.
    const std::string lock = (home / "veltor.lock").string();
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    QVERIFY(::flock(fd, LOCK_EX | LOCK_NB) == 0);
    const char holder[] = "4242 veltor-cli flash\n";
    QVERIFY(::write(fd, holder, sizeof holder - 1) == static_cast<ssize_t>(sizeof holder - 1));
    qputenv("VELTOR_LOCK_WAIT_MS", "50");
    SingleInstance window(home.Path());
    QCOMPARE(window.Claim(), SingleInstance::Role::kError);
    QVERIFY2(window.Error().contains(QStringLiteral("veltor-cli flash")),
             qPrintable(window.Error()));
    ::close(fd);
    QCOMPARE(window.Claim(), SingleInstance::Role::kFirst);
    qunsetenv("VELTOR_LOCK_WAIT_MS");
  }

 private:
  veltor::testing::TempDir runtime_;
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
