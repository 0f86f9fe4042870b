/*
 * Shows the cartridge header, runs a dump and displays its progress and report. The RomDumper
 * holds the state: labels and bank count are drawn from it, and edits in the spin box are written
 * straight back. A dump runs inside the button's click handler, with dumping_ guarding against a
 * second start and against header refreshes meanwhile. Showing the window locks the main controls
 * and hiding it unlocks them, and stop, close and Esc share one path that requests a stop and
 * hides. Hooks may be left empty, so each is tested before it is called.
 */
#include "app/dumper/dumper_window.h"
#include "app/common/texts.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "app/common/action_error.h"
#include "app/common/grad_gauge.h"
#include "app/common/on_screen.h"
#include "app/common/rate_status.h"
#include "base/display_text.h"
#include "base/errors.h"
#include "dumper/rom_dumper.h"

namespace veltor::app {

namespace {

// Strings from the core pass through DisplayText before they become Qt text.
QString Q(const std::string& s) { return QString::fromStdString(base::DisplayText(s)); }

}  // namespace

DumperWindow::DumperWindow(dumper::RomDumper& dumper, Hooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      dumper_(dumper),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("VELTOR ROM dumper"));
  // Not modal, so keeping the user out of the main window is left to the lock and unlock hooks.
  setModal(false);
  auto* column = new QVBoxLayout(this);
  auto* info = new QGroupBox(T("カート情報"), this);
  info->setObjectName(QStringLiteral("GroupBox1"));
  auto* infoRows = new QVBoxLayout(info);
  infoRows->setSpacing(1);
  // Title, database title, compatibility, logo, type, ROM and SRAM size, country, checksums.
  for (int n : {1, 11, 2, 3, 4, 5, 6, 7, 8}) {
    auto* l = new QLabel(info);
    l->setObjectName(QStringLiteral("Label%1").arg(n));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The index is the number in the object name, so slot 0 of the array stays null.
    labels_[static_cast<std::size_t>(n)] = l;
    infoRows->addWidget(l);
  }
  column->addWidget(info);

  auto* count = new QGridLayout;
  labels_[9] = new QLabel(T("吸出しするバンク数:"), this);
  labels_[9]->setObjectName(QStringLiteral("Label9"));
  spin_ = new QSpinBox(this);
  spin_->setObjectName(QStringLiteral("SpinEdit1"));
  spin_->setRange(1, 512);
  spin_->setSingleStep(2);
  spin_->setValue(dumper_.bankCount);
  labels_[9]->setBuddy(spin_);
  labels_[10] = new QLabel(this);
  labels_[10]->setObjectName(QStringLiteral("Label10"));
  count->addWidget(labels_[9], 0, 0);
  count->addWidget(spin_, 0, 1);
  count->addWidget(labels_[10], 0, 2);
  column->addLayout(count);
  // Connected after the first setValue, so building the window does not write to the dumper. For
  // the same reason the bank count text has to be set once by hand below.
  connect(spin_, &QSpinBox::valueChanged, this, [this](int v) {
    dumper_.bankCount = v;
    labels_[10]->setText(QString::fromStdString(dumper_.BankCountText()));
  });
  labels_[10]->setText(QString::fromStdString(dumper_.BankCountText()));

  gauge_ = new GradGauge(this);
  gauge_->setObjectName(QStringLiteral("gradgauge1"));
  gauge_->SetRange(1, 100);
  gauge_->SetProgress(1);
  gauge_->setAccessibleName(QStringLiteral("Dump progress"));
  column->addWidget(gauge_);
  rate_ = new QLabel(this);
  rate_->setObjectName(QStringLiteral("RateLabel"));
  rate_->setAlignment(Qt::AlignCenter);
  rate_->hide();
  column->addWidget(rate_);

  auto* buttons = new QHBoxLayout;
  dump_ = new QPushButton(T("カート吸出し"), this);
  dump_->setObjectName(QStringLiteral("BitBtn1"));
  stop_ = new QPushButton(T("吸出し終了"), this);
  stop_->setObjectName(QStringLiteral("BitBtn2"));
  stop_->setToolTip(QStringLiteral("Closes the dumper; a running dump stops after its bank"));
  buttons->addWidget(dump_);
  buttons->addWidget(stop_);
  column->addLayout(buttons);
  connect(dump_, &QPushButton::clicked, this, &DumperWindow::DumpCartridge);
  connect(stop_, &QPushButton::clicked, this, &DumperWindow::StopAndHide);

  report_ = new QPlainTextEdit(this);
  report_->setObjectName(QStringLiteral("DumpReport"));
  report_->setAccessibleName(QStringLiteral("Dump report"));
  report_->setReadOnly(true);
  report_->setMinimumHeight(90);
  report_->hide();
  column->addWidget(report_, 1);
  // The window is the dumper's standing progress observer; DumpCartridge replaces it for the
  // length of one dump and then puts it back.
  dumper_.SetProgress(this);
  ShowLabels();
}

// n is used as an index without a check: 1 to 11 give a label, 0 gives null, and larger values are
// out of range.
QLabel* DumperWindow::LabelNamed(int n) const { return labels_[static_cast<std::size_t>(n)]; }

void DumperWindow::ShowLabels() {
  const rom::DumperHeaderLabels& l = dumper_.labels;
  labels_[1]->setText(Q(l.title));
  labels_[11]->setText(Q(l.iniTitle));
  labels_[2]->setText(Q(l.compatibility));
  labels_[3]->setText(Q(l.logo));
  labels_[4]->setText(Q(l.cartType));
  labels_[5]->setText(Q(l.romSize));
  labels_[6]->setText(Q(l.sramSize));
  labels_[7]->setText(Q(l.country));
  labels_[8]->setText(Q(l.checksums));
  // A change here fires valueChanged, which also renews Label10. The box clamps to 1..512: with
  // 128 shown, a bankCount of 600 becomes 512 and is written back to the dumper as 512.
  if (spin_->value() != dumper_.bankCount) spin_->setValue(dumper_.bankCount);
  // Without a valid logo the gauge and caption of an earlier dump no longer apply; a running dump
  // keeps its own.
  if (!l.logoValid && !dumping_) {
    gauge_->SetProgress(1);
    gauge_->SetCaption({});
  }
}

void DumperWindow::RefreshDumperHeader() {
  if (dumping_) return;  // the poll between banks leaves a running dump alone
  dumper_.RefreshDumperHeader();
  ShowLabels();
}

void DumperWindow::DumpCartridge() {
  if (dumping_) return;
  if (!hooks_.pickFile) return;
  const QString file = hooks_.pickFile(QString::fromStdString(
      dumper_.SuggestedDumpFileName(hooks_.headerTitleAsDefault && hooks_.headerTitleAsDefault())));
  // A cancelled dialog returns before dumpStarting, so that hook and dumpEnded stay paired.
  if (file.isEmpty()) return;
  if (hooks_.dumpStarting) hooks_.dumpStarting();
  dumping_ = true;
  dump_->setEnabled(false);
  report_->hide();
  gauge_->setToolTip(T("カートから吸出し中 ... CTRL-Cでキャンセル"));
  // Undoes the busy state on every way out, including the early return after a file error.
  // Declared first, it is destroyed last, when the progress observer is already back in place.
  struct Done {
    DumperWindow& w;
    ~Done() {
      w.dumping_ = false;
      w.dump_->setEnabled(true);
      w.gauge_->setToolTip({});
      if (w.hooks_.dumpEnded) w.hooks_.dumpEnded();
    }
  } done{*this};
  // With a clock the dumper reports to the RateStatus, which is given this window as an observer;
  // without one it goes on reporting to the window directly. The cast is possible only inside the
  // class, as ProgressObserver is a private base.
  std::optional<RateStatus> rate;
  if (hooks_.clock != nullptr) {
    rate.emplace(*hooks_.clock, 16384, "bank", rate_, static_cast<base::ProgressObserver*>(this));
    dumper_.SetProgress(&*rate);
  }
  // Declared after rate and so destroyed before it: the dumper never keeps a pointer to a
  // RateStatus that is gone.
  struct Restore {
    dumper::RomDumper& d;
    DumperWindow* w;
    ~Restore() { d.SetProgress(w); }
  } restore{dumper_, this};
  dumper::RomDumper::Outcome outcome;
  try {
    outcome = dumper_.DumpCartridge(file.toStdString());
  } catch (const base::FileError& e) {  // the file could not be made or written: nothing kept
    if (hooks_.log != nullptr) ShowActionError(*hooks_.log, this, e.what());
    return;
  }
  if (rate && hooks_.log != nullptr) rate->Finish(*hooks_.log);
  // The caption is shown for failed outcomes too; only a successful dump goes on to a report.
  gauge_->SetCaption(QString::fromStdString(outcome.caption));
  if (outcome.Ok() && hooks_.report) {
    bool suspect = false;
    const std::vector<std::string> lines = hooks_.report(file, suspect);
    QString text;
    for (const std::string& line : lines) text += Q(line) + QLatin1Char('\n');
    report_->setPlainText(text.trimmed());
    // The colour is set both ways, so red from an earlier suspect dump does not stay on a good
    // one.
    QPalette p = report_->palette();
    p.setColor(QPalette::Text,
               suspect ? QColor(0xC0, 0x00, 0x00) : palette().color(QPalette::Text));
    report_->setPalette(p);
    report_->show();
  }
}

void DumperWindow::OnProgress(std::int64_t done, std::int64_t total, std::string_view caption) {
  // Both values are raised to at least 1, the gauge's lower end: 0 of 64 shows as 1 in a range of
  // 1..64, and a total of 0 still gives the range 1..1.
  gauge_->SetRange(1, static_cast<int>(std::max<std::int64_t>(1, total)));
  gauge_->SetProgress(static_cast<int>(std::max<std::int64_t>(1, done)));
  gauge_->SetCaption(QString::fromStdString(std::string(caption)));
}

void DumperWindow::showEvent(QShowEvent* event) {
  if (hooks_.logDebug) hooks_.logDebug("Opening ROM-dumper.");
  if (hooks_.storedPosition) MoveOnScreen(this, hooks_.storedPosition());
  hidden_ = false;
  if (hooks_.lockMainControls) hooks_.lockMainControls();
  QDialog::showEvent(event);
  // The header is not read while the linker is busy with another operation; a missing hook counts
  // as idle.
  if (!hooks_.linkerBusy || !hooks_.linkerBusy()) RefreshDumperHeader();
}

void DumperWindow::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (hooks_.unlockMainControls) hooks_.unlockMainControls();
  hidden_ = true;
  if (hooks_.keepPosition) hooks_.keepPosition(pos());
  dumper_.Hidden();
}

void DumperWindow::StopAndHide() {
  // hide() does not wait for the dump: DumpCartridge is still on the stack then and does its own
  // clean-up when the dumper returns.
  dumper_.RequestStop();
  hide();
}

// The title bar's close button and Esc are the stop button: a running dump is not left going
// behind a hidden window.
void DumperWindow::closeEvent(QCloseEvent* event) {
  // Ignored so that Qt does not close the dialog itself; StopAndHide does the hiding.
  event->ignore();
  StopAndHide();
}

void DumperWindow::reject() { StopAndHide(); }

void DumperWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && !hidden_ && !isActiveWindow()) {
    // Raised from the event loop, once the activation change is over. hidden_ is tested again
    // because the window may have been hidden in between, and the timer is dropped if the window
    // is destroyed.
    QTimer::singleShot(0, this, [this] {
      if (!hidden_) raise();
    });
  }
}

}  // namespace veltor::app
