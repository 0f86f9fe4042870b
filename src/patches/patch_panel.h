#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "patches/patch_store.h"

namespace veltor::patches {

// What the panel needs of the MultiROM list: its current game.
class PatchPanelHost {
 public:
  virtual ~PatchPanelHost() = default;
  virtual bool HasGame() const = 0;
  virtual std::string CurrentRomKey() const = 0;
  virtual std::string CurrentTitle() const = 0;
  virtual PatchSizeRow& CurrentSizeRow() = 0;
  // The size the catalogue holds for a file, when the catalogue has it.
  virtual std::optional<std::uint64_t> CatalogueSize(const std::string& file) const = 0;
};

// The patch panel without its widgets: the heading, the list of the current game's patches with
// their check marks, the selected patch's fields, and every handler. A front end binds widgets to
// these fields and calls the handlers; the fields always show what the widgets must show.
class PatchPanel {
 public:
  struct Item {
    std::string text;
    bool checked = false;
    // A BPS or UPS patch for another file than the game's is never switched on; the hint says
    // why.
    bool applicable = true;
    std::string hint;
  };

  PatchPanel(PatchStore& store, PatchPanelHost& host) : store_(store), host_(host) {}

  // Widget state.
  std::string heading;             // "Patches for ROM \"TITLE\""
  std::vector<Item> items;         // the list
  std::vector<std::string> index;  // PatchId of each item
  int selected = -1;
  std::string description;          // Edit1
  std::optional<std::string> kind;  // the kind box: "Game Genie", "IPS" or no selection
  std::string code;                 // Edit2
  std::string codeLabel = "Code";   // "Code" or "File"
  bool chooseFileVisible = false;   // the IPS file button
  bool codeRed = false;             // an invalid Game Genie code
  // What the panel did on its own that the user should be told (a BPS or UPS patch moved first);
  // the front end shows it and clears it.
  std::string notice;

  // Refills the panel for the current game of the MultiROM list.
  void ShowPatchesForSelectedGame();
  void ClearPatchPanel();
  void LoadSelectedPatch();
  void UpdateKindControls();
  void StoreSelectedPatch();

  // Handlers.
  void Select(int item);                                   // mouse press or key press on an item
  void NewPatch();                                         // "New Patch" for the current game
  void DeleteSelected();                                   // button or the Delete key
  void SetDescription(std::string_view text);              // Edit1 changed
  void SetKind(std::optional<std::string_view> kindText);  // kind box changed
  // Edit2 changed (or a file was chosen for it). Letters of a Game Genie code are upper-cased;
  // IPS paths are kept as typed, file names being case-sensitive here.
  void SetCode(std::string_view text);
  void LeaveCodeField();  // switches off an active Game Genie patch whose code became invalid
  // The item's check box was clicked. Answers the error box's text when switching on is refused
  // (the item stays unchecked and the code field should take the focus).
  std::optional<std::string> ClickCheck(int item);
  void Reorder(int from, int to);
  // Files dropped on the panel: each that starts with "PATCH" becomes a new IPS patch of the
  // current game, and each BPS or UPS file a new patch of that kind, named after its file. Throws
  // base::FileError for a file that cannot be read (the files after it are not looked at).
  void DropFiles(const std::vector<std::filesystem::path>& files);

 private:
  void RecomputeSize();
  // Whether each BPS or UPS item fits the game's file, with its hint.
  void MarkApplicability();
  // A switched-on BPS or UPS patch applies before the others: it is kept first in the list.
  void KeepWholeFilePatchFirst();

  PatchStore& store_;
  PatchPanelHost& host_;
  bool filling_ = false;  // set while the panel fills its own fields
};

}  // namespace veltor::patches
