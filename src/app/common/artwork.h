#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "linker/linker.h"

class QToolButton;
class QWidget;

namespace veltor::app::art {

// Our own pictures, painted at the sizes the window lays them out at (96 dpi pixels; drawn
// at the screen's device pixel ratio so they stay sharp on a high-DPI screen).
QPixmap Linker(bool found);                    // 150 x 56: the linker, or its absence
QPixmap Cartridge(linker::CartPicture which);  // 56 x 64: a 4, 16 or 64 Mbit or a plain cart
QPixmap Logo();                                // 160 x 44
QPixmap ProgressBar(bool full);                // 625 x 75: the progress window's bar
// The tool bar's 32 x 32 buttons.
enum class Tool {
  kRescan,
  kReadIni,
  kDumper,
  kOptions,
  kAddFolder,
  kRemoveFolder,
  kLoadList,
  kSaveList,
  kRemoveRom,
  kClearList,
  kSaveImage,
  kFlash,
  kPreview,
  kNewPatch,
  kDeletePatch,
  kBrowse,
  kSaveSram,
  kLoadSram,
  kBackups,
};
QIcon ToolIcon(Tool tool);
// A flat 32 x 32 tool button with its icon; the hint is its tool tip and its name for screen
// readers.
QToolButton* MakeToolButton(const char* objectName, Tool tool, const QString& hint,
                            QWidget* parent = nullptr);
QIcon ProgramIcon();
// The program icon at `size` x `size` pixels, for the icon theme's sizes.
QImage ProgramIconImage(int size);
// The program icon as SVG text, for the desktop entry and the list files' icon.
QByteArray ProgramIconSvg();

}  // namespace veltor::app::art
