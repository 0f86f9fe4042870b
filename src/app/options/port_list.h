#pragma once

#include <QGroupBox>
#include <cstdint>
#include <vector>

#include "linker/backends/ppdev.h"

class QCheckBox;
class QLabel;
class QListWidget;

namespace veltor::app {

// The options' ports box: the parallel ports the system really has (device, address, modes),
// one of which a click puts into the user choice, the user's address marked when no port has
// it, and the virtual Paravox's check box (a setting of its own, read at start).
class PortListBox final : public QGroupBox {
  Q_OBJECT

 public:
  explicit PortListBox(QWidget* parent = nullptr);

  // The ports found, and whether the user's address (0: none) is among them.
  void ShowPorts(const std::vector<linker::backends::ParallelPort>& ports, std::uint16_t userPort);
  QCheckBox* VirtualBox() const { return virtual_; }
  QListWidget* List() const { return list_; }
  QLabel* MissingLabel() const { return missing_; }

 signals:
  // A port was picked: its address as the user field takes it ("$d010").
  void PortPicked(const QString& address);

 private:
  QListWidget* list_ = nullptr;
  QLabel* missing_ = nullptr;
  QCheckBox* virtual_ = nullptr;
};

}  // namespace veltor::app
