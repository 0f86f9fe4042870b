/*
 * Matches the search text against the catalogue's rows and presents the matching ones as a flat Qt
 * table. The state behind it is shown_, an ascending list of core row numbers; index mapping, row
 * counts and headings are all answered from it. Source signals keep it current: a reset, sort or
 * move matches everything again, while inserted, removed or edited rows are patched in place. In
 * each case Qt's begin call or signal comes before shown_ changes and its end counterpart after,
 * so views never see a half-changed table.
 */
#include "app/catalogue/catalogue_filter.h"

#include <algorithm>

#include "app/catalogue/catalogue_model.h"
#include "base/display_text.h"
#include "base/text_compare.h"
#include "catalogue/rom_catalogue.h"

namespace veltor::app {

namespace {

// The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass the
// test as ASCII.
bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The file's name: what follows the last '/' of the path (a '/' is never part of a longer
// character, in UTF-8 or in the Windows code page).
std::string_view FileName(std::string_view path) {
  // A path without '/' is its own name; one that ends in '/' yields an empty name.
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Typing " Mario " keeps "Mario" for display and conversion, and "mario" for the byte search. With
// a non-ASCII text lowerAscii_ stays empty and FoundIn does not read it.
CatalogueNeedle::CatalogueNeedle(const QString& typed) : text_(typed.trimmed()) {
  ascii_ = std::all_of(text_.begin(), text_.end(), [](QChar c) { return c.unicode() < 0x80; });
  if (ascii_) lowerAscii_ = base::AsciiLowerCopy(text_.toStdString());
}

// Folder names do not count: "zelda" is not found through "roms/zelda/a.gb", because only "a.gb"
// is searched. The Empty test has to come first, since FoundIn's byte search answers false for an
// empty text in an empty cell.
bool CatalogueNeedle::Matches(std::string_view title, std::string_view file) const {
  return Empty() || FoundIn(title) || FoundIn(FileName(file));
}

// The needle is already lower-cased, so only the cell's characters are lowered during the search.
// If either side holds a non-ASCII byte, the cell is converted to display text and compared by Qt,
// which also ignores case beyond ASCII.
bool CatalogueNeedle::FoundIn(std::string_view bytes) const {
  if (ascii_ && IsAscii(bytes)) {
    // Both sides ASCII: the bytes are the characters the grid shows.
    return std::search(bytes.begin(), bytes.end(), lowerAscii_.begin(), lowerAscii_.end(),
                       [](char a, char b) { return base::AsciiLower(a) == b; }) != bytes.end();
  }
  return QString::fromStdString(base::DisplayText(bytes)).contains(text_, Qt::CaseInsensitive);
}

CatalogueFilter::CatalogueFilter(CatalogueModel* source, const catalogue::RomCatalogue& rows,
                                 QObject* parent)
    : QAbstractProxyModel(parent), rows_(rows) {
  setSourceModel(source);
  connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  // The rows are matched between the begin and end of the reset, when the source already has its
  // new rows and the views have not yet asked for any.
  connect(source, &QAbstractItemModel::modelReset, this, [this] {
    Refilter();
    endResetModel();
    emit ShownRowsChanged();
  });
  connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
          &CatalogueFilter::BeginRelayout);
  connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
    Refilter();
    EndRelayout();
  });
  // Only the finished insertion is followed: whether a new row matches can be read from the core
  // only once the row is there.
  connect(source, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { SourceRowsInserted(first, last); });
  connect(
      source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
      [this](const QModelIndex&, int first, int last) { SourceRowsAboutToBeRemoved(first, last); });
  connect(source, &QAbstractItemModel::rowsRemoved, this,
          [this](const QModelIndex&, int first, int last) { SourceRowsRemoved(first, last); });
  // The shown rows inside a moved block need not be neighbours or exist at all, so a move is
  // treated as a new layout.
  connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, &CatalogueFilter::BeginRelayout);
  connect(source, &QAbstractItemModel::rowsMoved, this, [this] {
    Refilter();
    EndRelayout();
  });
  connect(source, &QAbstractItemModel::dataChanged, this, &CatalogueFilter::SourceDataChanged);
  connect(source, &QAbstractItemModel::headerDataChanged, this,
          &QAbstractItemModel::headerDataChanged);
  Refilter();
}

// The trimmed texts are compared, so a blank typed at the end costs no new search. BeginRelayout
// must run before the needle and shown_ change, because it maps the views' indexes through the old
// shown_.
void CatalogueFilter::SetText(const QString& typed) {
  CatalogueNeedle needle(typed);
  if (needle.Text() == needle_.Text()) return;
  BeginRelayout();
  needle_ = std::move(needle);
  Refilter();
  EndRelayout();
}

int CatalogueFilter::CoreRow(int shownRow) const {
  return shownRow >= 0 && shownRow < static_cast<int>(shown_.size())
             ? shown_[static_cast<std::size_t>(shownRow)]
             : -1;
}

// Binary search, which relies on shown_ being ascending. With shown_ {2, 5, 9}, core row 5 is
// shown row 1 and core row 6 gives -1.
int CatalogueFilter::ShownRow(int coreRow) const {
  const auto it = std::lower_bound(shown_.begin(), shown_.end(), coreRow);
  return it != shown_.end() && *it == coreRow ? static_cast<int>(it - shown_.begin()) : -1;
}

int CatalogueFilter::CoreRowCount() const { return sourceModel()->rowCount(); }

QModelIndex CatalogueFilter::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
    return {};
  }
  return createIndex(row, column);
}

QModelIndex CatalogueFilter::parent(const QModelIndex&) const { return {}; }

int CatalogueFilter::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int CatalogueFilter::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : sourceModel()->columnCount();
}

QModelIndex CatalogueFilter::mapToSource(const QModelIndex& proxyIndex) const {
  if (!proxyIndex.isValid() || proxyIndex.model() != this) return {};
  return sourceModel()->index(CoreRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex CatalogueFilter::mapFromSource(const QModelIndex& sourceIndex) const {
  if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel()) return {};
  const int row = ShownRow(sourceIndex.row());
  return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column());
}

// Row headings are those of the core's rows: with shown_ {2, 5, 9}, section 1 asks the source for
// section 5.
QVariant CatalogueFilter::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) return sourceModel()->headerData(section, orientation, role);
  return sourceModel()->headerData(CoreRow(section), orientation, role);
}

// Reads the core directly, so coreRow must be a row it holds at that moment.
bool CatalogueFilter::Accepts(int coreRow) const {
  if (needle_.Empty()) return true;
  const catalogue::CatalogueRow& row = rows_.Entry(coreRow);
  return needle_.Matches(row.Cell(catalogue::Column::kTitle), row.Cell(catalogue::Column::kFile));
}

void CatalogueFilter::Refilter() {
  // The model's rows, not the core's: while a scan fills the core the model shows none.
  const int rows = sourceModel()->rowCount();
  shown_.clear();
  shown_.reserve(static_cast<std::size_t>(rows));
  // Going upwards keeps shown_ ascending, which each lower_bound here depends on.
  for (int r = 0; r < rows; ++r) {
    if (Accepts(r)) shown_.push_back(r);
  }
}

void CatalogueFilter::BeginRelayout() {
  // Announced before the list is read: selection models make their persistent indexes in answer to
  // this signal, and those must be in the list too.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  relayoutFrom_ = persistentIndexList();
  relayoutCore_.clear();
  relayoutCore_.reserve(static_cast<std::size_t>(relayoutFrom_.size()));
  // Persistent source indexes, so that a sort or move in the source carries them to their new
  // rows. They stay in step with relayoutFrom_, entry for entry.
  for (const QModelIndex& i : relayoutFrom_) relayoutCore_.emplace_back(mapToSource(i));
}

void CatalogueFilter::EndRelayout() {
  // The core's rows were followed by their persistent indexes (a sort in the core lets them go).
  QModelIndexList to;
  to.reserve(relayoutFrom_.size());
  for (const QPersistentModelIndex& core : relayoutCore_) {
    const int row = core.isValid() ? ShownRow(core.row()) : -1;
    // A row no longer shown gets an invalid index instead of being skipped, because both lists
    // must have the same length.
    to.append(row < 0 ? QModelIndex() : createIndex(row, core.column()));
  }
  changePersistentIndexList(relayoutFrom_, to);
  relayoutFrom_.clear();
  relayoutCore_.clear();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  emit ShownRowsChanged();
}

// shown_ still holds the old numbers here. With {2, 5, 9} and matching core rows 5 to 6 inserted,
// position is 1, the entries behind it become 7 and 11, and the result is {2, 5, 6, 7, 11}.
void CatalogueFilter::SourceRowsInserted(int first, int last) {
  const int count = last - first + 1;
  const auto at = std::lower_bound(shown_.begin(), shown_.end(), first);
  const int position = static_cast<int>(at - shown_.begin());
  std::vector<int> coming;
  for (int r = first; r <= last; ++r) {
    if (Accepts(r)) coming.push_back(r);
  }
  if (!coming.empty()) {
    beginInsertRows({}, position, position + static_cast<int>(coming.size()) - 1);
  }
  // Needed even if no new row matches: the later games have moved down in the core and would
  // otherwise be looked up under the wrong number.
  for (auto it = shown_.begin() + position; it != shown_.end(); ++it) *it += count;
  shown_.insert(shown_.begin() + position, coming.begin(), coming.end());
  if (!coming.empty()) {
    endInsertRows();
    emit ShownRowsChanged();
  }
}

// Finds the shown range while the old numbers still hold. With {2, 5, 9}, removing core rows 4 to
// 5 gives 1 to 1; removing 3 to 4 gives 1 to 0, an empty range that announces nothing.
void CatalogueFilter::SourceRowsAboutToBeRemoved(int first, int last) {
  removeFirst_ =
      static_cast<int>(std::lower_bound(shown_.begin(), shown_.end(), first) - shown_.begin());
  removeLast_ =
      static_cast<int>(std::lower_bound(shown_.begin(), shown_.end(), last + 1) - shown_.begin()) -
      1;
  if (removeFirst_ <= removeLast_) beginRemoveRows({}, removeFirst_, removeLast_);
}

void CatalogueFilter::SourceRowsRemoved(int first, int last) {
  const int count = last - first + 1;
  const bool shownGone = removeFirst_ <= removeLast_;
  if (shownGone) {
    shown_.erase(shown_.begin() + removeFirst_, shown_.begin() + removeLast_ + 1);
  }
  // removeFirst_ now marks the first entry behind the removed rows, also when none of them was
  // shown: {2, 5, 9} without core rows 3 to 4 becomes {2, 3, 7}.
  for (auto it = shown_.begin() + removeFirst_; it != shown_.end(); ++it) *it -= count;
  removeFirst_ = removeLast_ = -1;
  if (shownGone) {
    endRemoveRows();
    emit ShownRowsChanged();
  }
}

// Each changed row is looked up afresh, as an earlier one may have shifted the shown positions. A
// row that was hidden and still does not match needs nothing.
void CatalogueFilter::SourceDataChanged(const QModelIndex& topLeft,
                                        const QModelIndex& bottomRight) {
  if (!topLeft.isValid() || !bottomRight.isValid()) return;
  const int lastColumn = columnCount() - 1;
  bool countChanged = false;
  for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
    const int shown = ShownRow(r);
    const bool accepted = Accepts(r);
    if (shown >= 0 && accepted) {
      emit dataChanged(index(shown, 0), index(shown, lastColumn));
    } else if (shown >= 0) {
      // Its title no longer holds the text: it leaves the shown rows.
      beginRemoveRows({}, shown, shown);
      shown_.erase(shown_.begin() + shown);
      endRemoveRows();
      countChanged = true;
    } else if (accepted) {
      // Nothing moved in the core, so the other entries keep their numbers and only the place in
      // the ascending order is sought.
      const auto at = std::lower_bound(shown_.begin(), shown_.end(), r);
      const int position = static_cast<int>(at - shown_.begin());
      beginInsertRows({}, position, position);
      shown_.insert(at, r);
      endInsertRows();
      countChanged = true;
    }
  }
  if (countChanged) emit ShownRowsChanged();
}

}  // namespace veltor::app
