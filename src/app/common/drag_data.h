#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

class QMimeData;
class QWidget;

namespace veltor::app {

// What a drag inside the program carries: catalogue rows (from SortGrid1), one MultiROM row
// (from StringGrid1) or a patch item (from CheckListBox1). Each kind names this process, so a
// drag from another running copy of the program is never read as rows of this one.
enum class DragKind { kCatalogueRows, kListRow, kPatchItem };

QMimeData* MakeDragData(DragKind kind, const std::vector<int>& rows);
// The rows of a drag of this kind from this process, top to bottom as they were given.
std::optional<std::vector<int>> DraggedRows(const QMimeData* data, DragKind kind);

// The local files and folders of a drop from the file manager (text/uri-list), in drop order.
std::vector<std::filesystem::path> DroppedFiles(const QMimeData* data);
bool HasDroppedFiles(const QMimeData* data);
// A drop's data as the file manager gives it, for tests and for drags we start ourselves.
QMimeData* MakeFileDropData(const std::vector<std::filesystem::path>& files);

// The lock of the main window's controls refuses drops on its drop targets (and everything in
// them) while the buttons stay as they are.
void SetDropsLocked(QWidget* dropTarget, bool locked);
bool DropsLocked(const QWidget* widget);

}  // namespace veltor::app
