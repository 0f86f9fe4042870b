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
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);

  auto* bar = new QWidget(target);
  auto* tools = new QHBoxLayout(bar);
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
  tools->addStretch(1);
  column->addWidget(bar);
  // The two capacity lines have their own place under the tool bar, whatever their text and the
  // page's width: beside the buttons they had to move below as the text grew, and the grid with
  // them.
  auto* texts = new QWidget(target);
  auto* lines = new QVBoxLayout(texts);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(0);
  romUsageLabel_ = new QLabel(texts);
  romUsageLabel_->setObjectName(QStringLiteral("Label2"));
  ramUsageLabel_ = new QLabel(texts);
  ramUsageLabel_->setObjectName(QStringLiteral("Label10"));
  for (QLabel* l : {romUsageLabel_, ramUsageLabel_}) {
    QFont f = l->font();
    f.setPixelSize(12);
    l->setFont(f);
    // A very narrow page cuts the line; its whole text is the hint. Each line keeps its
    // height, whatever it says.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    l->setFixedHeight(l->fontMetrics().height());
    lines->addWidget(l);
  }
  column->addWidget(texts);

  grid_ = new MultiRomGrid(model, target);
  column->addWidget(grid_, 1);
  connect(grid_, &MultiRomGrid::FilesDropped, this, &MultiRomPage::FilesDropped);
}

void MultiRomPage::ShowCapacity(const multirom::Capacity& c) {
  led_->SetValue(c.count);
  const QString rom = QString::fromStdString(c.romLine);
  const QString ram = QString::fromStdString(c.ramLine);
  romUsageLabel_->setText(rom);
  ramUsageLabel_->setText(ram);
  romUsageLabel_->setToolTip(romUsageLabel_->text());
  ramUsageLabel_->setToolTip(ramUsageLabel_->text());
  SetLabelRed(romUsageLabel_, c.romRed);
  SetLabelRed(ramUsageLabel_, c.ramRed);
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
