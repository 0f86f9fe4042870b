#pragma once

#include <algorithm>
#include <vector>

namespace veltor::base {

// What a table model needs to hear about a list of rows it shows without copying them. Every
// structural change comes as a pair: the Before half while the rows are still as they were, the
// After half once they are as they will be, with nothing in between that could let a view look
// (no message processing). Defaults do nothing.
class RowObserver {
 public:
  virtual ~RowObserver() = default;
  virtual void BeforeReset() {}
  virtual void AfterReset() {}
  // Rows first..last (0-based, inclusive) come in at `first`; what was there moves down.
  virtual void BeforeInsert(int /*first*/, int /*last*/) {}
  virtual void AfterInsert() {}
  virtual void BeforeRemove(int /*first*/, int /*last*/) {}
  virtual void AfterRemove() {}
  // Row `from` goes to position `to` (its index once the move is done); the rows between shift.
  virtual void BeforeMove(int /*from*/, int /*to*/) {}
  virtual void AfterMove() {}
  // A sort (or any reordering of all rows): the same rows in another order.
  virtual void BeforeReorder() {}
  virtual void AfterReorder() {}
  // One row's texts changed in place.
  virtual void RowChanged(int /*row*/) {}
  // A long rebuild (a scan) starts: until EndUpdate a view shows none of the rows and hears of
  // no single change; EndUpdate: the rows are as they are now, all of them new to the view.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
};

// The observers of one list of rows.
// A copy of the rows is not watched by the original's observers: copying leaves them behind.
class RowNotifier {
 public:
  RowNotifier() = default;
  RowNotifier(const RowNotifier&) {}
  RowNotifier& operator=(const RowNotifier&) { return *this; }

  void Add(RowObserver* o) { observers_.push_back(o); }
  void Remove(RowObserver* o) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
  }
  template <typename Fn>
  void Each(Fn&& fn) const {
    for (RowObserver* o : observers_) fn(*o);
  }
  bool Empty() const { return observers_.empty(); }

  void BeforeReset() const {
    Each([](RowObserver& o) { o.BeforeReset(); });
  }
  void AfterReset() const {
    Each([](RowObserver& o) { o.AfterReset(); });
  }
  void BeforeInsert(int first, int last) const {
    Each([&](RowObserver& o) { o.BeforeInsert(first, last); });
  }
  void AfterInsert() const {
    Each([](RowObserver& o) { o.AfterInsert(); });
  }
  void BeforeRemove(int first, int last) const {
    Each([&](RowObserver& o) { o.BeforeRemove(first, last); });
  }
  void AfterRemove() const {
    Each([](RowObserver& o) { o.AfterRemove(); });
  }
  void BeforeMove(int from, int to) const {
    Each([&](RowObserver& o) { o.BeforeMove(from, to); });
  }
  void AfterMove() const {
    Each([](RowObserver& o) { o.AfterMove(); });
  }
  void BeforeReorder() const {
    Each([](RowObserver& o) { o.BeforeReorder(); });
  }
  void AfterReorder() const {
    Each([](RowObserver& o) { o.AfterReorder(); });
  }
  void RowChanged(int row) const {
    Each([&](RowObserver& o) { o.RowChanged(row); });
  }
  void BeginUpdate() const {
    Each([](RowObserver& o) { o.BeginUpdate(); });
  }
  void EndUpdate() const {
    Each([](RowObserver& o) { o.EndUpdate(); });
  }

 private:
  std::vector<RowObserver*> observers_;
};

}  // namespace veltor::base
