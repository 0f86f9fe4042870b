#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/row_observer.h"

namespace veltor::testing {

// Plays the part of a table model on a list of rows: keeps the row count a model would believe
// from the notifications alone, checks that every Before has its After, and records the events.
// `sourceCount` tells the rows' real count, compared whenever no change is under way.
class RowRecorder final : public base::RowObserver {
 public:
  explicit RowRecorder(std::function<int()> sourceCount) : source_(std::move(sourceCount)) {
    rows = source_();
  }
  void BeforeReset() override { Begin("reset"); }
  void AfterReset() override { End("reset", source_() - rows); }
  void BeforeInsert(int first, int last) override {
    EXPECT_EQ(source_(), rows);
    EXPECT_LE(first, rows);
    Begin("insert " + std::to_string(first) + "-" + std::to_string(last));
    pendingDelta_ = last - first + 1;
  }
  void AfterInsert() override { End("insert", pendingDelta_); }
  void BeforeRemove(int first, int last) override {
    EXPECT_LT(last, rows);
    Begin("remove " + std::to_string(first) + "-" + std::to_string(last));
    pendingDelta_ = -(last - first + 1);
  }
  void AfterRemove() override { End("remove", pendingDelta_); }
  void BeforeMove(int from, int to) override {
    Begin("move " + std::to_string(from) + "->" + std::to_string(to));
  }
  void AfterMove() override { End("move", 0); }
  void BeforeReorder() override { Begin("reorder"); }
  void AfterReorder() override { End("reorder", 0); }
  void RowChanged(int row) override {
    EXPECT_FALSE(inside);
    EXPECT_LT(row, rows);
    events.push_back("changed " + std::to_string(row));
  }
  // What a view would see if it looked now (between messages): no change half done.
  void CheckSettled() const {
    EXPECT_FALSE(inside);
    EXPECT_EQ(rows, source_());
  }

  int rows = 0;
  bool inside = false;
  std::vector<std::string> events;

 private:
  void Begin(const std::string& what) {
    EXPECT_FALSE(inside) << what;
    inside = true;
    events.push_back(what);
  }
  void End(const std::string& what, int delta) {
    EXPECT_TRUE(inside) << what;
    inside = false;
    rows += delta;
    EXPECT_EQ(rows, source_()) << what;
  }
  std::function<int()> source_;
  int pendingDelta_ = 0;
};

}  // namespace veltor::testing
