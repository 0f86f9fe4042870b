#pragma once

#include <QAbstractTableModel>

#include "base/row_observer.h"
#include "multirom/multirom_list.h"

namespace veltor::app {

// The MultiROM grid's model: the list's entries as they are, nothing copied, in menu order.
// Columns are the nine logical columns the catalogue has; where each is shown is the header's
// visual order, shared with the catalogue grid.
class MultiRomModel final : public QAbstractTableModel, private base::RowObserver {
  Q_OBJECT

 public:
  explicit MultiRomModel(multirom::MultiRomList& list, QObject* parent = nullptr);
  ~MultiRomModel() override;
  MultiRomModel(const MultiRomModel&) = delete;
  MultiRomModel& operator=(const MultiRomModel&) = delete;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  void BeforeReset() override;
  void AfterReset() override;
  void BeforeInsert(int first, int last) override;
  void AfterInsert() override;
  void BeforeRemove(int first, int last) override;
  void AfterRemove() override;
  void BeforeMove(int from, int to) override;
  void AfterMove() override;
  void BeforeReorder() override;
  void AfterReorder() override;
  void RowChanged(int row) override;
  void BeginUpdate() override;
  void EndUpdate() override;

  multirom::MultiRomList& list_;
  bool frozen_ = false;
};

}  // namespace veltor::app
