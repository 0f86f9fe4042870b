#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTableView;
class QToolButton;

namespace veltor::sram {
class SramManager;
}

namespace veltor::app {

// StringGrid2's model: the games with saves the analysis found, straight from the manager.
class SramModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit SramModel(const sram::SramManager* manager, QObject* parent = nullptr)
      : QAbstractTableModel(parent), manager_(manager) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Around an analysis: the rows are replaced as a whole.
  void Begin() { beginResetModel(); }
  void End() { endResetModel(); }

 private:
  const sram::SramManager* manager_;
};

// TabSheet2 "SRAM": the games on the cartridge with their save sizes (StringGrid2), the status
// memo Memo1 (lime on black), the two transfer buttons, the backups button and PopupMenu4.
class SramPage final : public QWidget {
  Q_OBJECT

 public:
  struct Hooks {
    // Save or load of grid row `row` (from 1): the window runs the dialogs and the transfer.
    std::function<void(int row)> save;
    std::function<void(int row)> load;
    std::function<void()> reanalyse;
    std::function<void()> showBackups;
    std::function<void()> restoreWidths;
  };
  SramPage(const sram::SramManager* manager, Hooks hooks, QWidget* parent = nullptr);

  // The manager's rows and memo lines as they stand (after an analysis or a transfer).
  void BeginAnalysis();
  void ShowManager();
  // The selected grid row, from 1 (0: none).
  int SelectedRow() const;
  void SelectRow(int row);

  QTableView* Grid() const { return grid_; }
  QPlainTextEdit* Memo() const { return memo_; }
  QMenu* Menu() const { return menu_; }
  // Our status line: a transfer's speed and time left.
  QLabel* RateLabel() const { return rate_; }
  // Whether a save goes to its file in the form emulators read.
  QCheckBox* ForEmulator() const { return forEmulator_; }
  SramModel* Model() const { return model_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const sram::SramManager* manager_;
  Hooks hooks_;
  std::unique_ptr<SramModel> model_;
  QTableView* grid_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QMenu* menu_ = nullptr;
  QLabel* rate_ = nullptr;
  QCheckBox* forEmulator_ = nullptr;
};

}  // namespace veltor::app
