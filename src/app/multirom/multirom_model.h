#pragma once

#include "app/common/rows_model.h"
#include "multirom/multirom_list.h"

namespace veltor::app {

// The MultiROM grid's model: the list's entries as they are, nothing copied, in menu order.
class MultiRomModel final : public RowsModel {
  Q_OBJECT

 public:
  explicit MultiRomModel(multirom::MultiRomList& list, QObject* parent = nullptr);
  ~MultiRomModel() override;
  MultiRomModel(const MultiRomModel&) = delete;
  MultiRomModel& operator=(const MultiRomModel&) = delete;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  int Rows() const override { return list_.Count(); }

  multirom::MultiRomList& list_;
};

}  // namespace veltor::app
