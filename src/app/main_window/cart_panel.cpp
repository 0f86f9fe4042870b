#include "app/main_window/cart_panel.h"

#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/common/artwork.h"
#include "app/common/drag_data.h"
#include "app/common/grad_gauge.h"

namespace veltor::app {

namespace {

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
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The whole panel takes files from the file manager (the first is flashed).
  dropTarget3_ = new QWidget(this);
  dropTarget3_->setObjectName(QStringLiteral("DropTarget3"));
  dropTarget3_->setAcceptDrops(true);
  dropTarget3_->installEventFilter(this);
  outer->addWidget(dropTarget3_);
  auto* layout = new QVBoxLayout(dropTarget3_);
  layout->setContentsMargins(6, 4, 6, 6);
  layout->setSpacing(3);

  image2_ = Picture(this, "Image2", art::Linker(false), QStringLiteral("No Paravox found"));
  image3_ = Picture(this, "Image3", art::Linker(true), QStringLiteral("Paravox found"));
  layout->addWidget(image2_);
  layout->addWidget(image3_);

  label1_ = new QLabel(this);
  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->setAlignment(Qt::AlignCenter);
  label1_->setWordWrap(true);  // "Virtual Paravox $0378/EPP" takes two lines
  label1_->setAccessibleName(QStringLiteral("Port"));
  layout->addWidget(label1_);

  // The cartridge pictures share one place: at most one of them is shown.
  auto* carts = new QWidget(this);
  carts->setMinimumHeight(66);
  auto* cartRow = new QHBoxLayout(carts);
  cartRow->setContentsMargins(0, 0, 0, 0);
  const QString dumpHint = QStringLiteral(" (double-click: dump it)");
  image4_ = Picture(carts, "Image4", art::Cartridge(linker::CartPicture::kFlash64),
                    QStringLiteral("64 MBit cartridge") + dumpHint);
  image5_ = Picture(carts, "Image5", art::Cartridge(linker::CartPicture::kFlash16),
                    QStringLiteral("16 MBit cartridge") + dumpHint);
  image6_ = Picture(carts, "Image6", art::Cartridge(linker::CartPicture::kFlash4),
                    QStringLiteral("4 MBit cartridge") + dumpHint);
  image7_ = Picture(carts, "Image7", art::Cartridge(linker::CartPicture::kPlain),
                    QStringLiteral("Cartridge") + dumpHint);
  for (QLabel* cart : {image4_, image5_, image6_, image7_}) {
    cartRow->addWidget(cart);
    cart->installEventFilter(this);
    cart->setAcceptDrops(true);
  }
  layout->addWidget(carts);

  gradgauge1_ = new GradGauge(this);
  gradgauge1_->setObjectName(QStringLiteral("gradgauge1"));
  gradgauge1_->SetRange(1, 100);
  gradgauge1_->SetProgress(1);
  layout->addWidget(gradgauge1_);

  label4_ = new QLabel(this);
  label4_->setObjectName(QStringLiteral("Label4"));
  label4_->setAlignment(Qt::AlignCenter);
  label4_->setWordWrap(true);
  label4_->setAccessibleName(QStringLiteral("Flash status"));
  layout->addWidget(label4_);
  rate_ = new QLabel(this);
  rate_->setObjectName(QStringLiteral("RateLabel"));
  rate_->setAlignment(Qt::AlignCenter);
  QFont small = rate_->font();
  small.setPixelSize(12);
  rate_->setFont(small);
  rate_->hide();
  layout->addWidget(rate_);

  Show(linker::LinkerIndicators{});
}

void CartPanel::Show(const linker::LinkerIndicators& in) {
  image2_->setVisible(in.linkerAbsentShown);
  image3_->setVisible(in.linkerPresentShown);
  if (!in.linkerAbsentShown && !in.linkerPresentShown) image2_->setVisible(true);
  image4_->setVisible(in.cart64Shown);
  image5_->setVisible(in.cart16Shown);
  image6_->setVisible(in.cart4Shown);
  image7_->setVisible(in.plainCartShown);
  label1_->setText(QString::fromStdString(in.portText));
  gradgauge1_->SetRange(1, in.gaugeMax);
  gradgauge1_->SetProgress(in.gaugeProgress);
  gradgauge1_->SetCaption(QString::fromStdString(in.gaugeCaption));
  gradgauge1_->setToolTip(in.gaugeHint ? QStringLiteral("Flashing ... Press CTRL-C to abort")
                                       : QString());
  label4_->setVisible(in.statusVisible);
  label4_->setText(QString::fromStdString(in.statusText));
}

bool CartPanel::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::MouseButtonDblClick && watched != dropTarget3_) {
    emit CartPictureDoubleClicked();
    return true;
  }
  if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* mime = drop->mimeData();
    // Catalogue rows on a cartridge picture flash that ROM; files anywhere flash the first.
    const auto rows =
        watched != dropTarget3_ ? DraggedRows(mime, DragKind::kCatalogueRows) : std::nullopt;
    const bool files = HasDroppedFiles(mime);
    if (DropsLocked(dropTarget3_) || (!rows && !files)) {
      drop->ignore();
      return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
      if (rows) {
        if (!rows->empty()) emit CatalogueRowDroppedOnCart(rows->front());
      } else {
        emit FilesDropped(DroppedFiles(mime));
      }
    }
    return true;
  }
  return QGroupBox::eventFilter(watched, event);
}

}  // namespace veltor::app
