#pragma once

#include <filesystem>
#include <functional>
#include <vector>

class QEvent;
class QWidget;

namespace veltor::app {

// The file manager's part of a drop target's event filter: a drag that carries local files or
// folders is taken (unless the main window's lock refuses drops on `target`), and its drop hands
// them on in drop order. Answers whether `event` was a drag or a drop, which it has then handled.
bool HandleFileDrop(QEvent* event, const QWidget* target,
                    const std::function<void(const std::vector<std::filesystem::path>&)>& dropped);

}  // namespace veltor::app
