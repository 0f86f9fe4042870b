#pragma once

#include <QFrame>
#include <filesystem>
#include <vector>

#include "multirom/capacity.h"

class QLabel;
class QToolButton;

namespace veltor::app {

class GradGauge;
class LedLabel;

// DropTarget1, the compact MultiROM bar that stands in for the lower tab set when the splitter
// leaves it too little room: Panel6 with the capacity gauge gradgauge2, the flash button
// SpeedButton13, the counter CLEDLabel2 and the usage texts Label11 and Label12. Files dropped
// anywhere on it are added to the list; catalogue rows dropped on the panel, the texts or the
// counter are a drop on the list grid at the same point of the control.
class CompactBar final : public QFrame {
  Q_OBJECT

 public:
  explicit CompactBar(QWidget* parent = nullptr);

  void ShowCapacity(const multirom::Capacity& capacity);
  GradGauge* Gauge() const { return gauge_; }
  LedLabel* Counter() const { return led_; }
  QLabel* RomUsageLabel() const { return romUsageLabel_; }
  QLabel* RamUsageLabel() const { return ramUsageLabel_; }

 signals:
  void FlashRequested();
  void FilesDropped(const std::vector<std::filesystem::path>& files);
  // The point is in the coordinates of the control the rows were dropped on.
  void CatalogueRowsDropped(const std::vector<int>& rows, QPoint at);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* panel_ = nullptr;
  GradGauge* gauge_ = nullptr;
  LedLabel* led_ = nullptr;
  QLabel* romUsageLabel_ = nullptr;
  QLabel* ramUsageLabel_ = nullptr;
  QToolButton* flash_ = nullptr;
};

}  // namespace veltor::app
