#pragma once

#include <QAbstractTableModel>

#include "base/row_observer.h"

namespace veltor::app {

// What the catalogue's and the MultiROM list's models share: the nine logical columns with their
// headings (where each is shown is the header's visual order), and the core's row notifications
// turned into the model's signals, so a view never looks at rows halfway through a change. While
// a long rebuild is frozen (BeginUpdate) the view sees no rows at all and hears of them once,
// when it ends. A subclass says how many rows there are and what a cell holds, and registers
// itself with its rows.
class RowsModel : public QAbstractTableModel, protected base::RowObserver {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 protected:
  virtual int Rows() const = 0;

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

 private:
  bool frozen_ = false;
};

}  // namespace veltor::app
