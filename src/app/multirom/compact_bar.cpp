/*
 * Builds the compact bar and turns drags over it into signals, while the adding and flashing are
 * done by whoever is connected. The constructor lays out the widgets and puts one event filter on
 * the bar, its panel, both texts and the counter, so drags over them meet in eventFilter.
 * ShowCapacity fills the counter, texts and gauge from one capacity value and keeps no copy of it.
 * The bar holds no state beyond its widgets.
 */
#include "app/multirom/compact_bar.h"
#include "app/common/texts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/artwork.h"
#include "app/common/drag_data.h"
#include "app/common/grad_gauge.h"
#include "app/common/led_label.h"
#include "app/multirom/multirom_page.h"

namespace veltor::app {

CompactBar::CompactBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("DropTarget1"));
  setFrameShape(QFrame::StyledPanel);
  setAccessibleName(T("マルチロム"));
  setMinimumHeight(36);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("Panel6"));
  auto* inner = new QHBoxLayout(panel_);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(6);
  flash_ = art::MakeToolButton("SpeedButton13", art::Tool::kFlash, T("マルチロムを書込む"), panel_);
  connect(flash_, &QToolButton::clicked, this, &CompactBar::FlashRequested);
  inner->addWidget(flash_);
  led_ = new LedLabel(panel_);
  led_->setObjectName(QStringLiteral("CLEDLabel2"));
  inner->addWidget(led_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  romUsageLabel_ = new QLabel(panel_);
  romUsageLabel_->setObjectName(QStringLiteral("Label11"));
  ramUsageLabel_ = new QLabel(panel_);
  ramUsageLabel_->setObjectName(QStringLiteral("Label12"));
  for (QLabel* l : {romUsageLabel_, ramUsageLabel_}) {
    QFont f = l->font();
    f.setPixelSize(12);
    l->setFont(f);
    texts->addWidget(l);
  }
  inner->addLayout(texts, 1);
  gauge_ = new GradGauge(panel_);
  gauge_->setObjectName(QStringLiteral("gradgauge2"));
  gauge_->SetRange(0, 100);
  gauge_->SetProgress(0);
  gauge_->setMinimumWidth(120);
  gauge_->setAccessibleName(QStringLiteral("Cartridge space used"));
  inner->addWidget(gauge_);
  row->addWidget(panel_);

  // The bar filters its own events as well, which is how a file dropped beside the panel is
  // caught.
  for (QWidget* w :
       std::initializer_list<QWidget*>{this, panel_, romUsageLabel_, ramUsageLabel_, led_}) {
    w->setAcceptDrops(true);
    w->installEventFilter(this);
  }
}

void CompactBar::ShowCapacity(const multirom::Capacity& c) {
  led_->SetValue(c.count);
  romUsageLabel_->setText(QString::fromStdString(c.romLine));
  ramUsageLabel_->setText(QString::fromStdString(c.ramLine));
  SetLabelRed(romUsageLabel_, c.romRed);
  SetLabelRed(ramUsageLabel_, c.ramRed);
  gauge_->SetProgress(c.gauge);
  gauge_->SetCaption(QString::number(c.gauge) + QStringLiteral(" %"));
  gauge_->SetColours(GaugeStartColour(c.gaugeColour), GaugeEndColour(c.gaugeColour));
  gauge_->setAccessibleDescription(gauge_->Caption());
}

bool CompactBar::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
    return QFrame::eventFilter(watched, event);
  }
  // Qt's drag-enter and drag-move events derive from QDropEvent, so one cast serves the three
  // types let through above.
  auto* drop = static_cast<QDropEvent*>(event);
  const QMimeData* mime = drop->mimeData();
  // Catalogue rows on the panel, its texts or its counter; files anywhere on the bar.
  const bool rowsHere = watched != this && DraggedRows(mime, DragKind::kCatalogueRows);
  const bool files = HasDroppedFiles(mime);
  if (DropsLocked(this) || (!rowsHere && !files)) {
    // Ignored for the drag source, yet reported as handled, so the refused event does not go on to
    // the widget's own handler.
    drop->ignore();
    return true;
  }
  drop->acceptProposedAction();
  if (type == QEvent::Drop) {
    // Rows win when a drag carries both rows and files. The point stays in the coordinates of the
    // widget that was hit, as no mapping to the bar is done.
    if (rowsHere) {
      emit CatalogueRowsDropped(*DraggedRows(mime, DragKind::kCatalogueRows),
                                drop->position().toPoint());
    } else {
      emit FilesDropped(DroppedFiles(mime));
    }
  }
  return true;
}

}  // namespace veltor::app
