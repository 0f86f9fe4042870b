// One window per program folder: the first claims the folder and listens, a second finds it
// and hands over its list file; a console command holding the folder for long is an error, not
// a second window.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QTest>

#include "app/common/single_instance.h"
#include "support/temp_dir.h"

using veltor::app::SingleInstance;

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
