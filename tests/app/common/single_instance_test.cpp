// One window per program folder: the first claims the folder and listens, a second finds it
// and hands over its list file; a console command holding the folder for long is an error, not
// a second window.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTest>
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

// Another of the user's processes: it connects to the socket and sends `bytes` bytes without a
// line end, as fast as it is let, then ends. Answers its process id.
pid_t SendWithoutLineEnd(const QString& socketPath, std::size_t bytes) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = socketPath.toLocal8Bit();
  std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(2);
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
    QLocalSocket silent;
    silent.connectToServer(SingleInstance::SocketName(home.Path()));
    QVERIFY(silent.waitForConnected(2000));
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(refused.size(), 2);
    QCOMPARE(refused.back(), QStringLiteral("WARNING: A request to come forward was dropped: "
                                            "nothing whole came within a few seconds."));

    // A well-formed request still comes through; what follows it on the connection is not read.
    QLocalSocket two;
    two.connectToServer(SingleInstance::SocketName(home.Path()));
    QVERIFY(two.waitForConnected(2000));
    two.write("raise\nopen " + QByteArray("/x.vxl").toBase64() + "\n");
    QVERIFY(two.waitForBytesWritten(2000));
    QTRY_COMPARE(received, QStringList{QString()});
    QTRY_COMPARE(two.state(), QLocalSocket::UnconnectedState);
    QTest::qWait(50);
    QCOMPARE(received, QStringList{QString()});
    QVERIFY(first.Notify(QStringLiteral("/lists/a.vxl")));
    QTRY_COMPARE(received, (QStringList{QString(), QStringLiteral("/lists/a.vxl")}));
    QCOMPARE(refused.size(), 2);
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
