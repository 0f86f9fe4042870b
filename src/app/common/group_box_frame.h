#pragma once

class QGroupBox;

namespace veltor::app {

// The group box's frame drawn as Fusion draws it, from Fusion's own picture, but with the picture
// read by Qt's built-in PNG reader alone. Fusion loads it by file name, and a reader given no
// format asks every image-format plug-in whether it reads the file first: the gif, ico and jpeg
// plug-ins and libjpeg are loaded, for nothing, inside the main window's first paint (1.5 to
// 2 ms of the start). Under any other style the box is left to that style. The style is the
// box's own and does not pass to its children.
void SetQuickGroupBoxFrame(QGroupBox* box);

}  // namespace veltor::app
