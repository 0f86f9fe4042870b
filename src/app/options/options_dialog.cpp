/*
 * Lays out the options dialog and moves the values between its controls and the session's
 * settings. The constructor builds the controls once; showEvent fills them from the settings, and
 * hideEvent reads them back and hands them to TakeOverOptions, so hiding is what saves. Ok lies
 * between: it checks the interval and the user port and hides only when both pass. Three check
 * boxes and the port choice act at once, without waiting for OK. While the dialog is up the main
 * controls are locked and pollAllowed is false, and hideEvent undoes both.
 */
#include "app/options/options_dialog.h"
#include "app/common/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "app/common/dialogs.h"
#include "app/common/on_screen.h"
#include "app/options/dat_files_box.h"
#include "app/options/port_list.h"
#include "shell/app_session.h"
#include "shell/options_rules.h"

namespace veltor::app {

namespace {

// Hands back the same pointer in its own type, so a control can be created, named and assigned in
// one expression.
template <typename W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The button's text is just three dots, so the hint is also its accessible name.
QToolButton* PickerButton(QWidget* parent, const char* name, const QString& hint) {
  auto* b = Named(new QToolButton(parent), name);
  b->setText(QStringLiteral("..."));
  b->setToolTip(hint);
  b->setAccessibleName(hint);
  return b;
}

}  // namespace

// The linker may be null; ChooseMethod then does nothing and the rest of the dialog works as
// usual.
OptionsDialog::OptionsDialog(shell::AppSession& session, linker::Linker* linker, OptionsHooks hooks,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      session_(session),
      linker_(linker),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(T("VELTORオプション"));
  setModal(false);
  QFont f = font();
  f.setPixelSize(16);
  setFont(f);
  // This also works out full_, so it has to come before the size is set.
  BuildControls();
  setFixedSize(full_);
}

void OptionsDialog::BuildControls() {
  // The groups scroll inside the dialog when the screen is too small for them; OK stays below.
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->setSpacing(6);

  // Paravox: how the linker's port is chosen, and the poll interval.
  auto* g2 = Named(new QGroupBox(QStringLiteral("Paravox"), this), "GroupBox2");
  auto* l2 = new QGridLayout(g2);
  const char* radioNames[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4",
                              "RadioButton5"};
  const QString radioCaptions[] = {T("自動"), QStringLiteral("$378 (Port1)"),
                                   QStringLiteral("$278 (Port2)"), T("ユーザ:"), T("Paravox無")};
  for (int i = 0; i < 5; ++i) {
    radio_[i] = Named(new QRadioButton(radioCaptions[i], g2), radioNames[i]);
    // Methods count from 1 and the buttons from 0: radio_[3], the user port, is method 4. The
    // signal is clicked, which setChecked does not send, so filling the dialog or checking a
    // button from code does not come through here.
    connect(radio_[i], &QRadioButton::clicked, this, [this, i] { ChooseMethod(i + 1); });
  }
  radio_[0]->setToolTip(T("すべてのポートをスキャンすると印刷に影響する場合があります"));
  userPortEdit_ = Named(new QLineEdit(g2), "Edit1");
  userPortEdit_->setAccessibleName(T("ユーザ:"));
  userPortEdit_->setMaximumWidth(70);
  connect(userPortEdit_, &QLineEdit::textChanged, this, [this] {
    // Editing the address chooses the user port. Loading sets the same text, and without this test
    // it would move the choice to that button each time the dialog opens.
    if (optionsLoading_) return;
    radio_[3]->setChecked(true);
    // Called by hand, since the setChecked before it sends no clicked signal.
    ChooseMethod(4);
  });
  scanIntervalEdit_ = Named(new QLineEdit(g2), "Edit2");
  scanIntervalEdit_->setAccessibleName(T("スキャン間隔"));
  scanIntervalEdit_->setMaximumWidth(70);
  // Return in the field ends the edit and then presses OK, the default button: the check is
  // OK's, so a refusal shows one box.
  connect(scanIntervalEdit_, &QLineEdit::returnPressed, this, [this] { returnPressed_ = true; });
  connect(scanIntervalEdit_, &QLineEdit::editingFinished, this, [this] {
    // The flag is read and cleared in one step: QLineEdit sends returnPressed before
    // editingFinished, and a flag left standing would skip the check the next time the field is
    // left. A hidden dialog is not checked either, as hiding can itself take the focus from the
    // field.
    const bool byReturn = std::exchange(returnPressed_, false);
    // Leaving the field for OK is checked once, by OK.
    if (isVisible() && !byReturn && QApplication::focusWidget() != ok_) CheckIntervalField();
  });
  l2->addWidget(radio_[0], 0, 0);
  l2->addWidget(radio_[1], 1, 0);
  l2->addWidget(radio_[2], 2, 0);
  auto* user = new QHBoxLayout;
  user->addWidget(radio_[3]);
  user->addWidget(userPortEdit_);
  l2->addLayout(user, 3, 0);
  l2->addWidget(radio_[4], 4, 0);
  auto* interval = new QHBoxLayout;
  interval->addWidget(new QLabel(T("スキャン間隔"), g2));
  interval->addWidget(scanIntervalEdit_);
  interval->addWidget(new QLabel(QStringLiteral("msec"), g2));
  l2->addLayout(interval, 5, 0);
  grid->addWidget(g2, 0, 0);

  // MultiROM: the cartridge menu.
  auto* g1 = Named(new QGroupBox(T("マルチロム"), this), "GroupBox1");
  auto* l1 = new QGridLayout(g1);
  check_[0] = Named(new QCheckBox(T("アドバンスメニュー使用"), g1), "CheckBox1");
  check_[0]->setToolTip(T("メニューの設定をゲームボーイ上で変更できます"));
  menuTextColourEdit_ = Named(new QLineEdit(g1), "Edit3");
  menuTextColourEdit_->setAccessibleName(T("テキスト色"));
  menuBackColourEdit_ = Named(new QLineEdit(g1), "Edit4");
  menuBackColourEdit_->setAccessibleName(T("背景色"));
  auto* standard = Named(new QPushButton(T("スタンダード"), g1), "SpeedButton3");
  auto* c64 = Named(new QPushButton(QStringLiteral("C 64"), g1), "SpeedButton4");
  connect(standard, &QPushButton::clicked, this, [this] {
    menuTextColourEdit_->setText(
        QString::fromUtf8(shell::kStandardColours.fore.data(),
                          static_cast<int>(shell::kStandardColours.fore.size())));
    menuBackColourEdit_->setText(
        QString::fromUtf8(shell::kStandardColours.back.data(),
                          static_cast<int>(shell::kStandardColours.back.size())));
  });
  connect(c64, &QPushButton::clicked, this, [this] {
    menuTextColourEdit_->setText(QString::fromUtf8(
        shell::kC64Colours.fore.data(), static_cast<int>(shell::kC64Colours.fore.size())));
    menuBackColourEdit_->setText(QString::fromUtf8(
        shell::kC64Colours.back.data(), static_cast<int>(shell::kC64Colours.back.size())));
  });
  // Each colour beside a swatch of it as the Game Boy Color shows it: "#RRGGBB" holds three
  // decimal components of 0 to 31, and 31 is drawn as 248.
  QFrame* swatches[2] = {};
  for (int i = 0; i < 2; ++i) {
    QLineEdit* edit = i == 0 ? menuTextColourEdit_ : menuBackColourEdit_;
    // Never narrower than a whole "#RRGGBB" with the field's frame and margins: on a small
    // screen the layout would otherwise cut its first digits off.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("#000000")) + 16);
    auto* swatch = new QFrame(g1);
    swatch->setObjectName(i == 0 ? QStringLiteral("ShapeMenuText")
                                 : QStringLiteral("ShapeMenuBack"));
    swatch->setFrameShape(QFrame::Box);
    swatch->setFixedSize(22, 22);
    swatch->setAccessibleName(edit->accessibleName());
    swatches[i] = swatch;
    // Each pair of digits is read as a decimal number: "#311500" gives 31, 15 and 0, drawn as 248,
    // 120 and 0. "#320000" fails at 32 and "#1F0000" at the letter; the first bad pair ends the
    // loop and the swatch is left unfilled.
    const auto paint = [swatch](const QString& text) {
      bool ok = text.size() == 7 && text.front() == QLatin1Char('#');
      int rgb[3] = {};
      for (int c = 0; c < 3 && ok; ++c) {
        rgb[c] = text.mid(1 + 2 * c, 2).toInt(&ok, 10);
        ok = ok && rgb[c] >= 0 && rgb[c] <= 31;
      }
      swatch->setAutoFillBackground(ok);  // no colour for a text that is none
      QPalette palette = swatch->palette();
      if (ok) palette.setColor(QPalette::Window, QColor(rgb[0] * 8, rgb[1] * 8, rgb[2] * 8));
      swatch->setPalette(palette);
    };
    // The swatch is the context of the connection, so it ends with the swatch the lambda points
    // to.
    connect(edit, &QLineEdit::textChanged, swatch, paint);
    // Painted once by hand, because textChanged comes only with a later change.
    paint(edit->text());
  }
  l1->addWidget(check_[0], 0, 0, 1, 3);
  l1->addWidget(new QLabel(T("テキスト色"), g1), 1, 0);
  l1->addWidget(menuTextColourEdit_, 1, 1);
  l1->addWidget(swatches[0], 1, 2);
  l1->addWidget(new QLabel(T("背景色"), g1), 2, 0);
  l1->addWidget(menuBackColourEdit_, 2, 1);
  l1->addWidget(swatches[1], 2, 2);
  // Each preset sets both colours: a row of their own under the two, which also keeps the
  // group narrow enough for both columns of the dialog on a 640-pixel screen.
  auto* presets = new QHBoxLayout;
  presets->addWidget(standard);
  presets->addWidget(c64);
  presets->addStretch();
  l1->addLayout(presets, 3, 1, 1, 3);
  grid->addWidget(g1, 1, 0);

  // Interface switches and the temporary folder.
  auto* g3 = Named(new QGroupBox(T("インターフェイス"), this), "GroupBox3");
  auto* l3 = new QGridLayout(g3);
  const char* checkNames[] = {"CheckBox2", "CheckBox3", "CheckBox4",
                              "CheckBox5", "CheckBox6", "CheckBox7"};
  const QString checkCaptions[] = {T("リスト内ロムをハイライト"), T("アイドル状態でリサイズ"),
                                   T("デフォルトでリサイズ"),     T("横スクロールバーを表示"),
                                   T("VXLファイルを関連付け"),    T("バックアップを保存")};
  for (int i = 0; i < 6; ++i) {
    // The index in check_ is the link between this layout, showEvent and hideEvent: 0 is the
    // advanced menu, 1 to 6 are these boxes in the order of their captions, 7 and 8 belong to the
    // emulator and 9 is the SRAM backup. A box put in between shifts the others in all three
    // places.
    check_[i + 1] = Named(new QCheckBox(checkCaptions[i], g3), checkNames[i]);
    l3->addWidget(check_[i + 1], i, 0, 1, 2);
  }
  // Saves are kept before a flash or a save file goes over them (SramBackup).
  check_[9] = Named(new QCheckBox(T("書込む前にSRAMをバックアップ"), g3), "CheckBoxSramBackup");
  l3->addWidget(check_[9], 6, 0, 1, 2);
  // The three switches that act at once.
  connect(check_[1], &QCheckBox::clicked, this, [this](bool on) {  // ff
    session_.settings.record.highLight = on;
    if (hooks_.repaintCatalogue) hooks_.repaintCatalogue();
  });
  connect(check_[2], &QCheckBox::clicked, this, [this](bool on) {
    session_.settings.record.autostrip = on;
    if (hooks_.setIdleWork) hooks_.setIdleWork(on);
  });
  connect(check_[4], &QCheckBox::clicked, this, [this](bool on) {
    session_.settings.record.horzBars = on;
    if (hooks_.applyGridScrollBars) hooks_.applyGridScrollBars();
  });
  tempDirEdit_ = Named(new QLineEdit(g3), "Edit6");
  tempDirEdit_->setAccessibleName(T("一時ファイル用フォルダ"));
  auto* tempPicker = PickerButton(g3, "SpeedButton2", QStringLiteral("Select a Temp-Dir"));
  connect(tempPicker, &QToolButton::clicked, this, [this] {
    const QString chosen = CurrentDialogs().PickFolder(this, QStringLiteral("Select a Temp-Dir"),
                                                       tempDirEdit_->text());
    // A cancelled picker answers an empty string, and the old folder stays.
    if (!chosen.isEmpty()) tempDirEdit_->setText(chosen);
  });
  l3->addWidget(new QLabel(T("一時ファイル用フォルダ"), g3), 7, 0, 1, 2);
  l3->addWidget(tempDirEdit_, 8, 0);
  l3->addWidget(tempPicker, 8, 1);
  // The windows' language (Language), applied on OK; it takes effect at the next start.
  auto* languageLabel = new QLabel(QStringLiteral("言語 / Language"), g3);
  language_ = Named(new QComboBox(g3), "ComboBoxLanguage");
  // The item's data, not its caption, is what hideEvent stores. The order counts too: showEvent
  // picks English by index 1.
  language_->addItem(T("日本語"), QStringLiteral("ja"));
  language_->addItem(QStringLiteral("English"), QStringLiteral("en"));
  language_->setAccessibleName(T("言語 / Language"));
  languageLabel->setText(T("言語 / Language"));
  languageLabel->setBuddy(language_);
  l3->addWidget(languageLabel, 9, 0, 1, 2);
  l3->addWidget(language_, 10, 0, 1, 2);
  grid->addWidget(g3, 0, 1, 2, 1);

  // The emulator.
  auto* g4 = Named(new QGroupBox(T("エミュレータ"), this), "GroupBox4");
  auto* l4 = new QGridLayout(g4);
  emulatorEdit_ = Named(new QLineEdit(g4), "Edit5");
  emulatorEdit_->setAccessibleName(T("エミュレータ"));
  auto* emuPicker = PickerButton(g4, "SpeedButton1", T("エミュレータを選択"));
  connect(emuPicker, &QToolButton::clicked, this, [this] {
    // No emulator here ends in ".exe": the picker starts on every file.
    const QString chosen = CurrentDialogs().PickOpenFile(
        this, QString(), emuDefPath_,
        QStringLiteral("Executables (*.EXE)|*.exe|All files (*.*)|*.*"), 1);
    if (chosen.isEmpty()) return;
    emulatorEdit_->setText(chosen);
    // The next pick starts in this folder; hideEvent saves it along with the other fields.
    emuDefPath_ = QFileInfo(chosen).absolutePath();
  });
  check_[7] = Named(new QCheckBox(T("ファイル名を’で囲む"), g4), "CheckBox8");
  check_[8] = Named(new QCheckBox(T("DOS用にリネーム"), g4), "CheckBox9");
  // Hidden but still loaded and stored, so the setting passes through the dialog with its value
  // kept.
  check_[8]->setVisible(false);  // no short 8.3 names on this system
  l4->addWidget(emulatorEdit_, 0, 0);
  l4->addWidget(emuPicker, 0, 1);
  l4->addWidget(check_[7], 1, 0, 1, 2);
  l4->addWidget(check_[8], 2, 0, 1, 2);
  grid->addWidget(g4, 2, 0);

  // Uninstall, and OK.
  auto* g5 = Named(new QGroupBox(T("アンインストール"), this), "GroupBox5");
  auto* l5 = new QVBoxLayout(g5);
  auto* button1 = Named(new QPushButton(T("レジストリを消去し終了"), g5), "Button1");
  connect(button1, &QPushButton::clicked, this, [this] {
    if (!CurrentDialogs().AskYesNo(this, QStringLiteral("VELTOR"),
                                   QStringLiteral("Are you sure ?"))) {
      return;
    }
    if (hooks_.clearRegistryAndQuit) hooks_.clearRegistryAndQuit();
  });
  l5->addWidget(button1);
  grid->addWidget(g5, 2, 1);

  // The ports the system has; a click puts one's address into the user choice.
  portList_ = new PortListBox(content);
  // A picked port takes the same way as a typed one: the changed text checks the user button and
  // chooses method 4. Picking the address already in the field changes no text, so nothing follows
  // from it.
  connect(portList_, &PortListBox::PortPicked, userPortEdit_, &QLineEdit::setText);
  grid->addWidget(portList_, 4, 0, 1, 2);

  // Kept in ok_ as well, because the interval field's handler compares the focus with it.
  auto* ok = ok_ = Named(new QPushButton(QStringLiteral("OK"), this), "BitBtn1");
  ok->setToolTip(T("メインウィンドウに戻る"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &OptionsDialog::Ok);
  datFiles_ = new DatFilesBox(this);
  grid->addWidget(datFiles_, 3, 0, 1, 2);
  // OK is put in the outer layout and not in the scrolled content, so it stays in view when the
  // groups have to scroll.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("ScrollBox1"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 8, 8);
  outer->setSpacing(0);
  outer->addWidget(scroll_);
  outer->addWidget(ok, 0, Qt::AlignRight);
  // The content gets at least 407 by 390 less the button's height. With a button 30 high that is
  // 407 by 360, and full_ becomes at least 415 by 398: the layout's margin of 8 on the right, and
  // the button and a margin of 8 below.
  const QSize inner = content->sizeHint().expandedTo(QSize(407, 390 - ok->sizeHint().height()));
  full_ = QSize(inner.width() + 8, inner.height() + ok->sizeHint().height() + 8);
}

void OptionsDialog::FitInto(const QRect& area) {
  // The window system's frame, once known, takes its share of the screen too.
  const QSize frame = (frameGeometry().size() - size()).expandedTo(QSize(0, 0));
  const QSize room = area.size() - frame;
  QSize fitted = full_;
  if (fitted.height() > room.height()) {  // a vertical scroll bar beside the groups
    fitted.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  }
  // With full_ at 500 by 700 and room for 1024 by 600, the dialog becomes 500 plus the scroll bar
  // wide and 600 high. The bar's width is added first so that it does not cover the groups;
  // boundedTo then caps both directions.
  setFixedSize(fitted.boundedTo(room));
}

void OptionsDialog::showEvent(QShowEvent* event) {
  if (hooks_.lockMainControls) hooks_.lockMainControls();
  session_.state.flags.pollAllowed = false;
  // Holds back the user port handler and ChooseMethod until the controls are filled, so opening
  // the dialog does not touch the linker.
  optionsLoading_ = true;
  const shell::OptionsFields fields = shell::OptionsFromSettings(session_.settings);
  // Where it was left (or the default place, meant for a smaller dialog), on the screen.
  const QPoint wanted(fields.left, fields.top);
  FitInto(FreeAreaAt(wanted, this));
  MoveOnScreen(this, wanted);
  const base::Settings& r = session_.settings.record;
  check_[0]->setChecked(fields.advancedMenu);
  check_[1]->setChecked(r.highLight);
  check_[2]->setChecked(r.autostrip);
  check_[3]->setChecked(fields.stripOnAdd);
  check_[4]->setChecked(r.horzBars);
  check_[5]->setChecked(fields.registerVxl);
  check_[6]->setChecked(fields.backup);
  check_[9]->setChecked(session_.settings.sramBackup);
  datFiles_->SetFiles(session_.settings.datFiles);
  // Anything other than "en" shows as the first entry.
  language_->setCurrentIndex(session_.settings.language == "en" ? 1 : 0);
  check_[7]->setChecked(fields.emuQuotes);
  check_[8]->setChecked(fields.emuDosName);
  // Method 1 to 5 checks button 0 to 4. A value outside that range would index past the array, so
  // it is skipped and the buttons stay as they were.
  if (fields.scanMethod >= 1 && fields.scanMethod <= 5) {
    radio_[fields.scanMethod - 1]->setChecked(true);
  }
  userPortEdit_->setText(QString::fromStdString(fields.userPort));
  // The listPorts hook, when set, takes the place of the system's own port list. The saved port
  // goes along as a parsed number.
  portList_->ShowPorts(
      hooks_.listPorts ? hooks_.listPorts() : linker::backends::ListParallelPorts(),
      shell::ParsePortText(fields.userPort));
  portList_->VirtualBox()->setChecked(session_.settings.virtualParavox);
  scanIntervalEdit_->setText(QString::fromStdString(fields.interval));
  menuTextColourEdit_->setText(QString::fromStdString(fields.foreColor));
  menuBackColourEdit_->setText(QString::fromStdString(fields.backColor));
  emulatorEdit_->setText(QString::fromStdString(fields.emulator));
  tempDirEdit_->setText(QString::fromStdString(fields.tempDir));
  emuDefPath_ = QString::fromStdString(fields.emuDefPath);
  optionsLoading_ = false;
  QDialog::showEvent(event);
}

// Runs on whichever way the dialog is hidden and checks nothing itself, which is why Ok does its
// checks before it calls hide. The SRAM backup, the virtual Paravox, the DAT files and the
// language go straight into the settings; the other values are gathered in fields for
// TakeOverOptions.
void OptionsDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  shell::OptionsFields fields;
  fields.advancedMenu = check_[0]->isChecked();
  fields.userPort = userPortEdit_->text().toStdString();
  fields.foreColor = menuTextColourEdit_->text().toStdString();
  fields.backColor = menuBackColourEdit_->text().toStdString();
  fields.stripOnAdd = check_[3]->isChecked();
  fields.registerVxl = check_[5]->isChecked();
  fields.backup = check_[6]->isChecked();
  session_.settings.sramBackup = check_[9]->isChecked();
  session_.settings.virtualParavox = portList_->VirtualBox()->isChecked();
  session_.settings.datFiles = datFiles_->Files();
  const std::string language = language_->currentData().toString().toStdString();
  // The notice appears only when the language differs from the stored one, not at each OK.
  if (language != session_.settings.language) {
    session_.settings.language = language;
    CurrentDialogs().Inform(this, T("言語は次回の起動から変わります。"));
  }
  fields.emuQuotes = check_[7]->isChecked();
  fields.emuDosName = check_[8]->isChecked();
  for (int i = 0; i < 5; ++i) {
    // The reverse of the loading step: button 3 is stored as method 4. With no button checked,
    // scanMethod keeps the value that OptionsFields starts with.
    if (radio_[i]->isChecked()) fields.scanMethod = static_cast<std::uint8_t>(i + 1);
  }
  fields.emulator = emulatorEdit_->text().toStdString();
  fields.interval = scanIntervalEdit_->text().toStdString();
  fields.top = y();
  fields.left = x();
  fields.emuDefPath = emuDefPath_.toStdString();
  fields.tempDir = tempDirEdit_->text().toStdString();
  shell::TakeOverOptions(fields, session_.settings);
  // Comes after TakeOverOptions because the interval is taken from the settings record, not from
  // the field's text.
  if (hooks_.setPollInterval) hooks_.setPollInterval(session_.settings.record.scanInterval);
  // Polling is allowed again, and the main controls are unlocked, only after the settings have
  // been handed over; the reverse order would let either meet them half stored.
  session_.state.flags.pollAllowed = true;
  if (hooks_.unlockMainControls) hooks_.unlockMainControls();
}

// True means the text is accepted. Both the field's own handler and Ok come here, and a refusal
// brings the user back to the field.
bool OptionsDialog::CheckIntervalField() {
  if (checkingInterval_) return false;  // the error box's own focus change
  const auto problem = shell::CheckInterval(scanIntervalEdit_->text().toStdString());
  if (!problem) return true;
  // The error box takes the focus from the field, which can send editingFinished and lead back
  // here while the box is open. The flag ends that second call with false, so one mistake gives
  // one box; it is cleared after the focus has been moved back.
  checkingInterval_ = true;
  CurrentDialogs().Error(this,
                         QString::fromUtf8(problem->data(), static_cast<int>(problem->size())));
  scanIntervalEdit_->setFocus();
  // The whole text is selected, so typing replaces the refused value.
  scanIntervalEdit_->selectAll();
  checkingInterval_ = false;
  return false;
}

bool OptionsDialog::CheckUserPortField() {
  if (!radio_[3]->isChecked()) return true;  // the field counts only while it is chosen
  const auto problem = shell::CheckUserPort(userPortEdit_->text().toStdString());
  if (!problem) return true;
  CurrentDialogs().Error(this, QString::fromStdString(*problem));
  userPortEdit_->setFocus();
  userPortEdit_->selectAll();
  return false;
}

void OptionsDialog::Ok() {
  // The second check runs only if the first has passed, so two bad fields still show one box at a
  // time. Storing is left to hideEvent.
  if (CheckIntervalField() && CheckUserPortField()) hide();
}

void OptionsDialog::ChooseMethod(int method) {
  // While loading, the controls merely repeat what is stored, so there is nothing to choose.
  if (optionsLoading_ || linker_ == nullptr) return;
  // The port text goes along with each method, not just with method 4, and it has not been through
  // CheckUserPort yet: that happens at OK.
  shell::ChoosePortMethod(*linker_, static_cast<std::uint8_t>(method),
                          userPortEdit_->text().toStdString());
}

void OptionsDialog::closeEvent(QCloseEvent* event) {
  // A window system that shows a close button anyway gets what OK does: the interval checked,
  // and the dialog hidden only when it is valid.
  event->ignore();
  Ok();
}

// QDialog's own version would hide the dialog, and hideEvent would then store the fields without
// the checks made in Ok.
void OptionsDialog::reject() {}  // Escape does not close it either

}  // namespace veltor::app
