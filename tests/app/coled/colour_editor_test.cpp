// The colour editor: monochrome and colour games, the mixer both ways, the clamps, USER.INI.
#include <QLabel>
#include "cartridge_test_support.h"

namespace {

using veltor::catalogue::Column;
using veltor::testing::CatalogueRowOf;
using veltor::testing::DemoDesktop;
using veltor::testing::Focus;
using veltor::testing::Slurp;

}  // namespace

class ColourEditorTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }

  void theColourEditorOnAMonochromeGame() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    auto* catalogue = demo.window.CatalogueView();
    const int tetro = CatalogueRowOf(demo, "tetro_drop.gb");
    catalogue->setCurrentIndex(catalogue->model()->index(tetro, 0));
    for (QAction* a : catalogue->PopupMenu()->actions()) {
      if (a->objectName() == QLatin1String("Edit3")) a->trigger();
    }
    veltor::app::ColourEditorWindow& form6 = *demo.window.ColourEditorBox();
    QVERIFY(form6.isVisible());
    QCOMPARE(form6.windowTitle(), QString::fromUtf8("VELTORカラーエディタ"));
    QCOMPARE(form6.Field(15)->text().trimmed(), QStringLiteral("TETRO DROP"));
    QCOMPARE(form6.Field(19)->text(), QStringLiteral("No"));
    QCOMPARE(form6.Field(4)->text(), QStringLiteral("313131"));
    QCOMPARE(form6.Field(5)->text(), QStringLiteral("003100"));
    QCOMPARE(form6.Field(7)->text(), QStringLiteral("000000"));
    // The swatch is the colour as the Game Boy Color shows it: 31 becomes 248.
    QCOMPARE(form6.Shape(4)->palette().color(QPalette::Window), QColor(248, 248, 248));

    // The mixer's bars are labelled R, G and B, on the screen and for a screen reader.
    for (int c = 0; c < 3; ++c) {
      const QString letter = QString(QStringLiteral("RGB")[c]);
      const auto* label = form6.findChild<QLabel*>(QStringLiteral("LabelComponent") + letter);
      QVERIFY2(label != nullptr, qPrintable(letter));
      QCOMPARE(label->text(), letter);
      QCOMPARE(label->buddy(), form6.ScrollBar(c));
      QCOMPARE(form6.ScrollBar(c)->accessibleName(), letter);
    }

    // The mixer follows a field, and the field follows the mixer.
    Focus(form6.Field(16), form6.Field(5));
    QCOMPARE(form6.Field(12)->text(), QStringLiteral("00"));
    QCOMPARE(form6.Field(13)->text(), QStringLiteral("31"));
    QCOMPARE(form6.ScrollBar(1)->value(), 0);  // the top is 31
    form6.ScrollBar(0)->setValue(0);
    QCOMPARE(form6.Field(12)->text(), QStringLiteral("31"));
    QCOMPARE(form6.Field(5)->text(), QStringLiteral("313100"));
    QCOMPARE(form6.Shape(12)->palette().color(QPalette::Window), QColor(248, 248, 0));
    // Typed components are kept to 31; letters never get in.
    Focus(form6.Field(5), form6.Field(14));
    form6.Field(14)->selectAll();
    QTest::keyClicks(form6.Field(14), QStringLiteral("4x5"));
    QCOMPARE(form6.Field(14)->text(), QStringLiteral("31"));
    QCOMPARE(form6.Field(5)->text(), QStringLiteral("313131"));
    // A short colour is padded when the field is left.
    Focus(form6.Field(14), form6.Field(6));
    form6.Field(6)->selectAll();
    QTest::keyClicks(form6.Field(6), QStringLiteral("3"));
    Focus(form6.Field(6), form6.Field(16));
    QCOMPARE(form6.Field(6)->text(), QStringLiteral("300000"));

    // Written: USER.INI holds the entry and the catalogue shows the alias.
    form6.Field(16)->setText(QStringLiteral("Tetro Deluxe"));
    form6.WriteButton()->click();
    const std::string ini = Slurp(fixture_.Home() / "USER.INI");
    QVERIFY(ini.find("Tetro Deluxe") != std::string::npos);
    QVERIFY(ini.find("BGPalette: #313131 #313131 #300000 #000000") != std::string::npos);
    QCOMPARE(std::string(demo.session()
                             .state.catalogue.Entry(CatalogueRowOf(demo, "tetro_drop.gb"))
                             .Cell(Column::kTitle)),
             std::string("Tetro Deluxe"));
    QVERIFY(form6.isVisible());  // the editor stays open
    form6.CancelButton()->click();
    QVERIFY(!form6.isVisible());
  }

  void theColourEditorOnAColourGameEditsTheAliasOnly() {
    DemoDesktop& demo = fixture_.ReadyToFlash();
    auto* catalogue = demo.window.CatalogueView();
    catalogue->setCurrentIndex(
        catalogue->model()->index(CatalogueRowOf(demo, "neon_racer.gbc"), 0));
    emit demo.window.CatalogueView()->EditRequested();
    veltor::app::ColourEditorWindow& form6 = *demo.window.ColourEditorBox();
    QCOMPARE(form6.Field(19)->text(), QStringLiteral("Yes"));
    for (int n : {1, 4, 11}) {
      QCOMPARE(form6.Field(n)->text(), QStringLiteral("N/A"));
      QVERIFY(!form6.Field(n)->isEnabled());
    }
    QVERIFY(!form6.ScrollBar(0)->isEnabled());
    form6.WriteButton()->click();
    const std::string ini = Slurp(fixture_.Home() / "USER.INI");
    QVERIFY(ini.find("CRC: 0x") != std::string::npos);
    QVERIFY(ini.find("Palette") == std::string::npos);
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

QTEST_MAIN(ColourEditorTest)
#include "colour_editor_test.moc"
