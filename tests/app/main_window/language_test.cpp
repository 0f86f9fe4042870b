// The windows in English: every caption, label, hint, menu item and tab of every window is
// translated (none keeps a Japanese character), the same walk finds the Japanese texts without
// the translation, and the language comes from --lang or the stored setting.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include "app/catalogue/catalogue_grid.h"
#include "app/coled/colour_editor_window.h"
#include "app/common/texts.h"
#include "app/dumper/dumper_window.h"
#include "app/multirom/preview_window.h"
#include "app/multirom/share_warning.h"
#include "app/options/options_dialog.h"
#include "app/sram/backups_dialog.h"
#include "desktop_test_support.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

using veltor::testing::DemoDesktop;
using veltor::testing::ScriptedDialogs;

// Works on single UTF-16 units: 0x3000 to 0x9FFF takes in Japanese punctuation, kana and the
// common kanji, 0xFF00 to 0xFFEF the full-width and half-width forms. The カ of カラー is 0x30AB, so
// one such unit is enough for true; Latin letters, a bullet (0x2022) and an empty text give false.
bool HasJapanese(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
  }
  return false;
}

// Every text a user reads or a screen reader says, of a window and all it holds, that has a
// Japanese character: "objectName: text".
QStringList JapaneseTexts(QWidget* window) {
  QStringList found;
  auto check = [&](const QObject* o, const QString& text) {
    if (HasJapanese(text)) found << o->objectName() + QStringLiteral(": ") + text;
  };
  // findChildren goes down the whole object tree, hidden tab pages included, but leaves out the
  // window itself, which is why that is put in front.
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* w : widgets) {
    check(w, w->windowTitle());
    check(w, w->toolTip());
    check(w, w->accessibleName());
    // Each cast gives null for a widget of another class, so a widget passes only the checks that
    // fit it.
    if (auto* l = qobject_cast<QLabel*>(w)) check(l, l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) check(b, b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) check(g, g->title());
    if (auto* e = qobject_cast<QLineEdit*>(w)) check(e, e->placeholderText());
    if (auto* c = qobject_cast<QComboBox*>(w)) {
      // Every entry is read, not just the one the closed box shows.
      for (int i = 0; i < c->count(); ++i) check(c, c->itemText(i));
    }
    if (auto* t = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < t->count(); ++i) check(t, t->tabText(i));
    }
    if (auto* m = qobject_cast<QMenu*>(w)) {
      // Actions are no widgets, so the search above misses them; they are reached through their
      // menu. An action without a tooltip of its own returns its text as one, so a single Japanese
      // item can be entered twice.
      for (QAction* a : m->actions()) {
        check(a, a->text());
        check(a, a->toolTip());
      }
    }
  }
  return found;
}

// The main window and every window it opens, each shown once.
QStringList JapaneseTextsOfEveryWindow(DemoDesktop& demo) {
  veltor::app::MainWindow& form1 = demo.window;
  form1.resize(900, 700);
  form1.show();
  // A failed wait comes back as a list of one line: the English test then fails because the list
  // is not empty, the Japanese one because it is far too short.
  if (!QTest::qWaitForWindowExposed(&form1)) return {"the window never showed"};
  if (!QTest::qWaitFor([&] { return demo.session().state.flags.loadComplete; })) {
    return {"the catalogue never loaded"};
  }
  form1.PollLinker();
  // Needs the loaded catalogue, hence after the wait; the main window is walked with a game in its
  // list.
  form1.MultiRom().AddCatalogueRow(0, true);
  QStringList found = JapaneseTexts(&form1);
  form1.ShareWarningBox()->ShowOver(&form1);
  found << JapaneseTexts(form1.ShareWarningBox());
  form1.ShareWarningBox()->hide();
  form1.OpenOptions();
  found << JapaneseTexts(form1.Options());
  // Left through Ok, not hidden like the others, so the dialog's own closing path runs too.
  form1.Options()->Ok();
  form1.Dumper()->ShowDumper();
  found << JapaneseTexts(form1.DumperBox());
  form1.DumperBox()->hide();
  // The current row is set before the signal, so that the edit request has a game to refer to.
  form1.CatalogueView()->setCurrentIndex(form1.CatalogueView()->model()->index(0, 0));
  emit form1.CatalogueView()->EditRequested();
  found << JapaneseTexts(form1.ColourEditorBox());
  form1.ColourEditorBox()->hide();
  form1.Sram().ShowBackups();
  found << JapaneseTexts(form1.Backups());
  form1.Backups()->hide();
  form1.MultiRom().ShowPreview();
  // Asked for only after ShowPreview; with no preview window the walk ends with what it has found
  // so far.
  if (form1.Preview() != nullptr) {
    found << JapaneseTexts(form1.Preview());
    form1.Preview()->close();
  }
  return found;
}

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fixture_.Init(); }
  void cleanup() {
    // The installed language outlives a test's windows, so Japanese is put back here and no test
    // inherits English from the one before.
    veltor::app::InstallLanguage("ja", {});
    fixture_.Cleanup();
  }

  void inEnglishNoWindowKeepsAJapaneseText() {
    // Installed before Make, so that the windows are built with the translation already in place.
    QVERIFY(veltor::app::InstallLanguage("en", {VELTOR_DATA_DIR}));
    fixture_.Fresh();
    std::filesystem::copy_file(std::filesystem::path(VELTOR_DATA_DIR) / "brismenu.gbc",
                               fixture_.Home() / "brismenu.gbc");
    ScriptedDialogs dialogs;
    DemoDesktop& demo = fixture_.Make();
    const QStringList left = JapaneseTextsOfEveryWindow(demo);
    // On failure the message lists each leftover as "objectName: text", one to a line.
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
    QCOMPARE(demo.window.LowerTabs()->tabText(0), QStringLiteral("MultiROM"));
    QCOMPARE(demo.window.ColourEditorBox()->windowTitle(), QStringLiteral("VELTOR Color Editor"));
  }

  // The file and folder dialogs, the message boxes' buttons: Qt's own texts follow the program's
  // language too.
  void qtsOwnDialogsSpeakTheProgramsLanguage() {
    QVERIFY(veltor::app::InstallLanguage("ja", {VELTOR_DATA_DIR}));
    // translate returns its source text when no translation is found, so a Japanese result shows
    // that Qt's own translation is loaded.
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    QVERIFY2(HasJapanese(lookIn), qPrintable(lookIn));
    QVERIFY(HasJapanese(QCoreApplication::translate("QPlatformTheme", "Cancel")));
    QVERIFY(veltor::app::InstallLanguage("en", {VELTOR_DATA_DIR}));
    // Getting the source text back also shows that the switch to English took the Japanese
    // translation out again.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
  }

  // The counterpart of the English test: an empty list there means something only if the same walk
  // does find texts when they are Japanese.
  void inJapaneseTheSameWalkFindsTheTexts() {
    QVERIFY(veltor::app::InstallLanguage("ja", {VELTOR_DATA_DIR}));
    fixture_.Fresh();
    std::filesystem::copy_file(std::filesystem::path(VELTOR_DATA_DIR) / "brismenu.gbc",
                               fixture_.Home() / "brismenu.gbc");
    ScriptedDialogs dialogs;
    DemoDesktop& demo = fixture_.Make();
    const QStringList found = JapaneseTextsOfEveryWindow(demo);
    // A lower bound, not an exact count; a one-line list from a failed wait falls below it.
    QVERIFY2(found.size() > 60, qPrintable(QString::number(found.size())));
    QVERIFY(found.join(QLatin1Char('\n')).contains(QString::fromUtf8("VELTORカラーエディタ")));
  }

  // Three steps, each on top of the last: nothing given yields "ja", a stored "en" replaces that,
  // and --lang ja wins over the "en" still stored.
  void theLanguageComesFromTheCommandLineOrTheSettings() {
    veltor::app::DesktopOptions options;
    QCOMPARE(veltor::app::DesktopSession::StartLanguage(options, fixture_.Home()),
             std::string("ja"));
    {
      veltor::base::IniSettingsStore store(fixture_.Home() / "settings.ini", {});
      store.Write("", "Language", std::string("en"));
      store.Save();
    }
    QCOMPARE(veltor::app::DesktopSession::StartLanguage(options, fixture_.Home()),
             std::string("en"));
    // The parser returns a value only when it refuses the arguments, so an empty result is
    // success; the language goes into options.
    QVERIFY(!veltor::app::ParseDesktopArguments({"--lang", "ja"}, options));
    QCOMPARE(veltor::app::DesktopSession::StartLanguage(options, fixture_.Home()),
             std::string("ja"));
    veltor::app::DesktopOptions bad;
    QVERIFY(veltor::app::ParseDesktopArguments({"--lang", "de"}, bad).has_value());
  }

  void theOptionsLanguageIsAppliedOnOkAndTakesEffectAtTheNextStart() {
    ScriptedDialogs dialogs;
    DemoDesktop& demo = fixture_.Make();
    demo.window.show();
    QTRY_VERIFY(demo.session().state.flags.loadComplete);
    demo.window.OpenOptions();
    auto* box = demo.window.Options()->findChild<QComboBox*>(QStringLiteral("ComboBoxLanguage"));
    QVERIFY(box != nullptr);
    QCOMPARE(box->currentData().toString(), QStringLiteral("ja"));
    // The box is searched by the code kept as item data, not by its caption. Without an "en" entry
    // findData gives -1, nothing would be selected and the check after Ok would fail.
    box->setCurrentIndex(box->findData(QStringLiteral("en")));
    QCOMPARE(demo.session().settings.language, std::string("ja"));  // not before OK
    demo.window.Options()->Ok();
    QCOMPARE(demo.session().settings.language, std::string("en"));
    // Ok brings up exactly one notice, which the scripted dialogs record.
    QCOMPARE(dialogs.notices.size(), 1);
    demo.window.close();
    // With empty options "en" can come only from what was stored in the program folder.
    QCOMPARE(veltor::app::DesktopSession::StartLanguage({}, fixture_.Home()), std::string("en"));
  }

 private:
  veltor::testing::DemoFixture fixture_;
};

// Makes a main with a QApplication, which widgets need; the .moc include below it is required
// because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(LanguageTest)
#include "language_test.moc"
