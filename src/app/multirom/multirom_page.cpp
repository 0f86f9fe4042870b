#include "app/multirom/multirom_page.h"
#include "app/common/texts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/common/artwork.h"
#include "app/common/drag_data.h"
#include "app/common/led_label.h"
#include "app/multirom/multirom_grid.h"

namespace veltor::app {

QColor GaugeStartColour(multirom::GaugeColour c) {
  switch (c) {
    case multirom::GaugeColour::kBelow:
      return QColor(0x80, 0x80, 0x00);  // olive
    case multirom::GaugeColour::kFull:
      return QColor(0xFF, 0xFF, 0x00);  // yellow
    case multirom::GaugeColour::kAbove:
      return QColor(0xFF, 0x00, 0x00);  // red
  }
  return {};
}

QColor GaugeEndColour(multirom::GaugeColour c) {
  switch (c) {
    case multirom::GaugeColour::kBelow:
      return QColor(0x00, 0x80, 0x00);  // green
    case multirom::GaugeColour::kFull:
      return QColor(0xFF, 0x80, 0x40);  // orange
    case multirom::GaugeColour::kAbove:
      return QColor(0x80, 0x00, 0x00);  // maroon
  }
  return {};
}

void SetLabelRed(QLabel* label, bool red) {
  const QColor colour =
      red ? QColor(0xFF, 0x00, 0x00) : label->parentWidget()->palette().color(QPalette::WindowText);
  // Every poll refreshes the display: a palette set again costs a restyle for nothing.
  if (label->palette().color(QPalette::WindowText) == colour) return;
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
}

MultiRomPage::MultiRomPage(MultiRomModel* model, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet5"));
  setAcceptDrops(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Everything on the page takes dropped files: the lock refuses them all at once.
  auto* target = new QWidget(this);
  target->setObjectName(QStringLiteral("DropTarget2"));
  outer->addWidget(target);
  auto* column = new QVBoxLayout(target);
  column_ = column;
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);

  auto* bar = new QWidget(target);
  auto* tools = new QHBoxLayout(bar);
  tools_ = tools;
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(2);
  struct Button {
    const char* name;
    art::Tool icon;
    const char* hint;
    void (MultiRomPage::*signal)();
  };
  const Button buttons[] = {
      {"SpeedButton4", art::Tool::kLoadList, "リスト読込", &MultiRomPage::LoadListRequested},
      {"SpeedButton9", art::Tool::kSaveList, "リスト保存", &MultiRomPage::SaveListRequested},
      {"SpeedButton18", art::Tool::kRemoveRom, "ロム消去", &MultiRomPage::RemoveRequested},
      {"SpeedButton15", art::Tool::kClearList, "リスト消去", &MultiRomPage::ClearRequested},
      {"SpeedButton12", art::Tool::kSaveImage, "マルチロムをディスクに保存",
       &MultiRomPage::SaveImageRequested},
      {"SpeedButton7", art::Tool::kFlash, "マルチロムを書込む", &MultiRomPage::FlashRequested},
      {"SpeedButtonPreview", art::Tool::kPreview, "マルチロムのメニューをプレビュー",
       &MultiRomPage::PreviewRequested},
  };
  for (const Button& b : buttons) {
    QToolButton* button = art::MakeToolButton(b.name, b.icon, T(b.hint), bar);
    connect(button, &QToolButton::clicked, this, b.signal);
    tools->addWidget(button);
  }
  // The preview's button says what it is in words as well.
  if (auto* preview = bar->findChild<QToolButton*>(QStringLiteral("SpeedButtonPreview"))) {
    preview->setText(T("プレビュー"));
    preview->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    preview->setFixedSize(preview->sizeHint().width() + 8, 32);
  }
  tools->addSpacing(6);
  led_ = new LedLabel(bar);
  led_->setObjectName(QStringLiteral("CLEDLabel1"));
  tools->addWidget(led_);
  tools->addSpacing(6);
  for (const QToolButton* b : bar->findChildren<QToolButton*>()) toolsWidth_ += b->width() + 2;
  toolsWidth_ += 6 + led_->sizeHint().width() + 6;
  texts_ = new QWidget(bar);
  auto* texts = new QVBoxLayout(texts_);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  romUsageLabel_ = new QLabel(texts_);
  romUsageLabel_->setObjectName(QStringLiteral("Label2"));
  ramUsageLabel_ = new QLabel(texts_);
  ramUsageLabel_->setObjectName(QStringLiteral("Label10"));
  for (QLabel* l : {romUsageLabel_, ramUsageLabel_}) {
    QFont f = l->font();
    f.setPixelSize(12);
    l->setFont(f);
    // Even under the tool bar a very narrow page cuts the line; its whole text is the hint.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(l);
  }
  tools->addWidget(texts_, 1);
  tools->addStretch(0);  // holds the row together while the texts stand below it
  column->addWidget(bar);

  grid_ = new MultiRomGrid(model, target);
  column->addWidget(grid_, 1);
  connect(grid_, &MultiRomGrid::FilesDropped, this, &MultiRomPage::FilesDropped);
}

void MultiRomPage::ShowCapacity(const multirom::Capacity& c) {
  led_->SetValue(c.count);
  const QString rom = QString::fromStdString(c.romLine);
  const QString ram = QString::fromStdString(c.ramLine);
  const bool changed = rom != romUsageLabel_->text() || ram != ramUsageLabel_->text();
  romUsageLabel_->setText(rom);
  ramUsageLabel_->setText(ram);
  romUsageLabel_->setToolTip(romUsageLabel_->text());
  ramUsageLabel_->setToolTip(ramUsageLabel_->text());
  SetLabelRed(romUsageLabel_, c.romRed);
  SetLabelRed(ramUsageLabel_, c.ramRed);
  if (changed) PlaceTexts();  // the poll refreshes every few seconds; usually nothing moves
}

void MultiRomPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceTexts();
}

void MultiRomPage::PlaceTexts() {
  const int needed =
      std::max(romUsageLabel_->fontMetrics().horizontalAdvance(romUsageLabel_->text()),
               ramUsageLabel_->fontMetrics().horizontalAdvance(ramUsageLabel_->text()));
  const bool below = toolsWidth_ + needed > width() - 8;
  if (below == textsBelow_) return;
  textsBelow_ = below;
  if (below) {
    tools_->removeWidget(texts_);
    column_->insertWidget(1, texts_);
  } else {
    column_->removeWidget(texts_);
    tools_->insertWidget(tools_->count() - 1, texts_, 1);
  }
}

void MultiRomPage::dragEnterEvent(QDragEnterEvent* event) {
  if (HasDroppedFiles(event->mimeData()) && !DropsLocked(grid_)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void MultiRomPage::dropEvent(QDropEvent* event) {
  const std::vector<std::filesystem::path> files = DroppedFiles(event->mimeData());
  if (files.empty() || DropsLocked(grid_)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit FilesDropped(files);
}

}  // namespace veltor::app
