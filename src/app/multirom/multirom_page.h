#pragma once

#include <QWidget>
#include <filesystem>
#include <vector>

#include "multirom/capacity.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QToolButton;

namespace veltor::app {

class LedLabel;
class MultiRomGrid;
class MultiRomModel;

// The capacity display's colours: the gauge's two gradient colours for a capacity state.
QColor GaugeStartColour(multirom::GaugeColour c);
QColor GaugeEndColour(multirom::GaugeColour c);

// TabSheet5 "マルチロム", itself the drop target DropTarget2 for files from the file manager:
// the tool bar (load, save, remove, clear, save the image, flash, preview), the counter
// CLEDLabel1, the usage texts Label2 (ROM) and Label10 (RAM), and the list grid StringGrid1.
class MultiRomPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MultiRomPage(MultiRomModel* model, QWidget* parent = nullptr);

  void ShowCapacity(const multirom::Capacity& capacity);
  MultiRomGrid* Grid() const { return grid_; }
  LedLabel* Counter() const { return led_; }
  QLabel* RomUsageLabel() const { return romUsageLabel_; }
  QLabel* RamUsageLabel() const { return ramUsageLabel_; }

 signals:
  void LoadListRequested();
  void SaveListRequested();
  void RemoveRequested();
  void ClearRequested();
  void SaveImageRequested();
  void FlashRequested();
  void PreviewRequested();
  void FilesDropped(const std::vector<std::filesystem::path>& files);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  MultiRomGrid* grid_ = nullptr;
  LedLabel* led_ = nullptr;
  QLabel* romUsageLabel_ = nullptr;
  QLabel* ramUsageLabel_ = nullptr;
};

// The usage text labels drawn in red, or in the window's text colour.
void SetLabelRed(QLabel* label, bool red);

}  // namespace veltor::app
