// The cart panel's group box frame: drawn without loading any image-format plug-in, and pixel for
// pixel the frame the application's style draws, with a title, without one and with a check box.
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QStyle>
#include <QTest>

#include "app/common/group_box_frame.h"
#include "app/main_window/cart_panel.h"

namespace {

QImage Drawn(QWidget& widget) {
  widget.resize(200, 150);
  widget.ensurePolished();
  return widget.grab().toImage();
}

bool ImageFormatPluginLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return maps.readAll().contains("/imageformats/");
}

}  // namespace

class GroupBoxFrameTest : public QObject {
  Q_OBJECT

 private slots:
  // First, while nothing in this process has read an image yet.
  void theCartPanelIsDrawnWithoutAnImagePlugin() {
    QVERIFY(!ImageFormatPluginLoaded());
    veltor::app::CartPanel panel;
    const QImage drawn = Drawn(panel);
    QVERIFY(!drawn.isNull());
    QVERIFY(!ImageFormatPluginLoaded());
  }

  void theFrameIsTheStylesOwn_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("checkable");
    QTest::newRow("titled") << QStringLiteral("Brisconix") << false;
    QTest::newRow("untitled") << QString() << false;
    QTest::newRow("checkable") << QStringLiteral("Brisconix") << true;
    QTest::newRow("checkable untitled") << QString() << true;
  }
  void theFrameIsTheStylesOwn() {
    // Under another style the box is left to that style, and the comparison would prove nothing.
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    QFETCH(QString, title);
    QFETCH(bool, checkable);
    QGroupBox plain(title);
    QGroupBox quick(title);
    for (QGroupBox* box : {&plain, &quick}) box->setCheckable(checkable);
    veltor::app::SetQuickGroupBoxFrame(&quick);
    const QImage expected = Drawn(plain);
    const QImage drawn = Drawn(quick);
    QCOMPARE(drawn.size(), expected.size());
    QVERIFY(drawn == expected);
  }

  void theCartPanelLooksAsUnderTheApplicationsStyle() {
    veltor::app::CartPanel panel;
    const QImage drawn = Drawn(panel);
    panel.setStyle(nullptr);  // back to the application's style
    QVERIFY(drawn == Drawn(panel));
  }
};

QTEST_MAIN(GroupBoxFrameTest)
#include "group_box_frame_test.moc"
