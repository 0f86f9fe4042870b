#pragma once

namespace veltor::app {

class MainWindow;

// The keys of the main window beside its buttons: Ctrl+O and Ctrl+S load and save a list, F5
// rescans, Enter adds the catalogue's current row to the list, Delete removes in the patch
// list and the folder list (the MultiROM list takes its own). Each key does what its button
// does, and only while that button may be pressed. Ctrl+F goes to the catalogue's search field.
void InstallKeyboard(MainWindow& window);

}  // namespace veltor::app
