/*
 * Draws the linker and cartridge state and turns mouse and drag events on it into signals. The
 * constructor builds all widgets once, and Show then only switches their visibility and texts from
 * a LinkerIndicators value, so the panel keeps no state of its own about the hardware. One event
 * filter serves the drop area and the four cartridge pictures, and the watched object decides what
 * a double-click or a drop means.
 */
#include "app/main_window/cart_panel.h"

#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/artwork.h"
#include "app/common/drag_data.h"
#include "app/common/grad_gauge.h"
#include "app/common/group_box_frame.h"
#include "app/common/texts.h"

namespace veltor::app {

namespace {

// The same text serves as tooltip and accessible name, since the label itself holds only a
// picture.
QLabel* Picture(QWidget* parent, const char* name, const QPixmap& pixmap, const QString& what) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setPixmap(pixmap);
  label->setAlignment(Qt::AlignCenter);
  label->setAccessibleName(what);
  label->setToolTip(what);
  return label;
}

}  // namespace

CartPanel::CartPanel(QWidget* parent) : QGroupBox(QStringLiteral("Brisconix"), parent) {
  setObjectName(QStringLiteral("GroupBox1"));
  SetQuickGroupBoxFrame(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The whole panel takes files from the file manager (the first is flashed).
  dropArea_ = new QWidget(this);
  dropArea_->setObjectName(QStringLiteral("DropTarget3"));
  dropArea_->setAcceptDrops(true);
  // The layout below moves the widgets added to it into dropArea_, so a drag over a child that
  // takes no drops itself arrives here.
  dropArea_->installEventFilter(this);
  outer->addWidget(dropArea_);
  auto* layout = new QVBoxLayout(dropArea_);
  layout->setContentsMargins(6, 4, 6, 6);
  layout->setSpacing(3);

  noLinkerPicture_ =
      Picture(this, "Image2", art::Linker(false), QStringLiteral("No Paravox found"));
  linkerPicture_ = Picture(this, "Image3", art::Linker(true), QStringLiteral("Paravox found"));
  layout->addWidget(noLinkerPicture_);
  layout->addWidget(linkerPicture_);

  portLabel_ = new QLabel(this);
  portLabel_->setObjectName(QStringLiteral("Label1"));
  portLabel_->setAlignment(Qt::AlignCenter);
  portLabel_->setWordWrap(true);  // "Virtual Paravox $0378/EPP" takes two lines
  portLabel_->setAccessibleName(QStringLiteral("Port"));
  layout->addWidget(portLabel_);

  // The cartridge pictures share one place: at most one of them is shown.
  auto* carts = new QWidget(this);
  // Keeps the row's height when no cartridge picture is visible, so the widgets below do not move
  // up.
  carts->setMinimumHeight(66);
  auto* cartRow = new QHBoxLayout(carts);
  cartRow->setContentsMargins(0, 0, 0, 0);
  const QString dumpHint = QStringLiteral(" (double-click: dump it)");
  cart64Picture_ = Picture(carts, "Image4", art::Cartridge(linker::CartPicture::kFlash64),
                           QStringLiteral("64 MBit cartridge") + dumpHint);
  cart16Picture_ = Picture(carts, "Image5", art::Cartridge(linker::CartPicture::kFlash16),
                           QStringLiteral("16 MBit cartridge") + dumpHint);
  cart4Picture_ = Picture(carts, "Image6", art::Cartridge(linker::CartPicture::kFlash4),
                          QStringLiteral("4 MBit cartridge") + dumpHint);
  plainCartPicture_ = Picture(carts, "Image7", art::Cartridge(linker::CartPicture::kPlain),
                              QStringLiteral("Cartridge") + dumpHint);
  for (QLabel* cart : {cart64Picture_, cart16Picture_, cart4Picture_, plainCartPicture_}) {
    cartRow->addWidget(cart);
    cart->installEventFilter(this);
    // The pictures accept drops themselves; otherwise the events would go to dropArea_ and the
    // filter could not tell a catalogue row dropped on a cartridge from one dropped elsewhere.
    cart->setAcceptDrops(true);
  }
  layout->addWidget(carts);

  gauge_ = new GradGauge(this);
  gauge_->setObjectName(QStringLiteral("gradgauge1"));
  gauge_->SetRange(1, 100);
  gauge_->SetProgress(1);
  // Beside the gauge, as the dumper has one: what Ctrl+C does to a running flash.
  auto* gaugeRow = new QHBoxLayout;
  gaugeRow->setContentsMargins(0, 0, 0, 0);
  gaugeRow->addWidget(gauge_, 1);
  stop_ = new QToolButton(this);
  stop_->setObjectName(QStringLiteral("SpeedButtonStopFlash"));
  stop_->setText(T("中止"));
  stop_->setToolTip(QStringLiteral("Stops the flash after the bank being written (Ctrl+C)"));
  stop_->setAccessibleName(stop_->toolTip());
  // Signal to signal: the panel stops nothing itself and leaves the request to whoever is
  // connected.
  connect(stop_, &QToolButton::clicked, this, &CartPanel::StopRequested);
  gaugeRow->addWidget(stop_);
  layout->addLayout(gaugeRow);

  statusLabel_ = new QLabel(this);
  statusLabel_->setObjectName(QStringLiteral("Label4"));
  statusLabel_->setAlignment(Qt::AlignCenter);
  statusLabel_->setWordWrap(true);
  statusLabel_->setAccessibleName(QStringLiteral("Flash status"));
  layout->addWidget(statusLabel_);
  rate_ = new QLabel(this);
  rate_->setObjectName(QStringLiteral("RateLabel"));
  rate_->setAlignment(Qt::AlignCenter);
  QFont small = rate_->font();
  small.setPixelSize(12);
  rate_->setFont(small);
  // Hidden here and not touched by Show, so a poll does not disturb a speed line on display.
  rate_->hide();
  layout->addWidget(rate_);

  // Has to stay last, because Show uses nearly every widget made above.
  Show(linker::LinkerIndicators{});
}

void CartPanel::Show(const linker::LinkerIndicators& in) {
  noLinkerPicture_->setVisible(in.linkerAbsentShown);
  linkerPicture_->setVisible(in.linkerPresentShown);
  // With neither flag set the panel falls back to the picture for no linker, so that place is
  // never empty.
  if (!in.linkerAbsentShown && !in.linkerPresentShown) noLinkerPicture_->setVisible(true);
  cart64Picture_->setVisible(in.cart64Shown);
  cart16Picture_->setVisible(in.cart16Shown);
  cart4Picture_->setVisible(in.cart4Shown);
  plainCartPicture_->setVisible(in.plainCartShown);
  portLabel_->setText(QString::fromStdString(in.portText));
  // The range goes first, so the progress value is set against its new maximum.
  gauge_->SetRange(1, in.gaugeMax);
  gauge_->SetProgress(in.gaugeProgress);
  gauge_->SetCaption(QString::fromStdString(in.gaugeCaption));
  gauge_->setToolTip(in.gaugeHint ? QStringLiteral("Flashing ... Press CTRL-C to abort")
                                  : QString());
  statusLabel_->setVisible(in.statusVisible);
  statusLabel_->setText(QString::fromStdString(in.statusText));
}

bool CartPanel::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  // Of the watched objects only the pictures differ from dropArea_, so this is a double-click on a
  // cartridge. Returning true keeps the label from handling it as well.
  if (type == QEvent::MouseButtonDblClick && watched != dropArea_) {
    emit CartPictureDoubleClicked();
    return true;
  }
  if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
    // Valid for all three types, as Qt derives the drag enter and drag move events from
    // QDropEvent.
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* mime = drop->mimeData();
    // Catalogue rows on a cartridge picture flash that ROM; files anywhere flash the first.
    const auto rows =
        watched != dropArea_ ? DraggedRows(mime, DragKind::kCatalogueRows) : std::nullopt;
    const bool files = HasDroppedFiles(mime);
    // Tested at each step of a drag, so a lock set after the drag entered still refuses the drop.
    // Catalogue rows over dropArea_ count as no rows and are refused unless the data holds files
    // too.
    if (DropsLocked(dropArea_) || (!rows && !files)) {
      drop->ignore();
      return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
      // Rows win over files when the data has both. Only the first row is sent, so rows 7 and 9
      // give one signal with 7; an empty row list is accepted but sends nothing.
      if (rows) {
        if (!rows->empty()) emit CatalogueRowDroppedOnCart(rows->front());
      } else {
        emit FilesDropped(DroppedFiles(mime));
      }
    }
    // Handled events stop here, so the watched widget's own drag handling does not run after the
    // decision.
    return true;
  }
  return QGroupBox::eventFilter(watched, event);
}

}  // namespace veltor::app
