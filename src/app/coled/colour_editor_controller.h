#pragma once

#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>

namespace veltor::shell {
class AppSession;
}
namespace veltor::coled {
class ColourEditor;
}

namespace veltor::base {
class ActivityLog;
}

namespace veltor::app {

class ActionHost;
class ColourEditorWindow;

// The colour editor (Form6): opened for a catalogue row, its USER.INI entry written, its place
// on screen. It owns the core's colour editor.
class ColourEditorController final : public QObject {
  Q_OBJECT

 public:
  ColourEditorController(shell::AppSession& session, ActionHost& host, QObject* parent = nullptr);
  ~ColourEditorController() override;
  ColourEditorController(const ColourEditorController&) = delete;
  ColourEditorController& operator=(const ColourEditorController&) = delete;

  // Form6, built the first time it is asked for (the window starts without it).
  ColourEditorWindow* Window();
  // Null until then.
  ColourEditorWindow* WindowIfBuilt() const { return window_; }
  // Where a file that cannot be read or written is logged (beside its error box).
  void SetLog(base::ActivityLog* log) { log_ = log; }
  // The highlight of the field the mixer works on (the catalogue's, by the display's depth).
  void SetHighlight(std::function<std::uint32_t()> highlight) { highlight_ = std::move(highlight); }
  // The catalogue item "編集" for catalogue row `row` (from 0).
  void OpenForCatalogueRow(int row);

 signals:
  // USER.INI was written: the title database is to be read again.
  void UserIniWritten();

 private:
  void WriteEntry();
  QPoint StoredPosition() const;
  void KeepPosition(QPoint at);

  shell::AppSession& session_;
  ActionHost& host_;
  std::unique_ptr<coled::ColourEditor> editor_;
  std::function<std::uint32_t()> highlight_;
  ColourEditorWindow* window_ = nullptr;
  base::ActivityLog* log_ = nullptr;
};

}  // namespace veltor::app
