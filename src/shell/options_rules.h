#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "base/settings_store.h"
#include "linker/linker.h"

namespace veltor::shell {

// The poll interval field: 100 to 60000 inclusive. Answers the error box's text, if any.
std::optional<std::string_view> CheckInterval(std::string_view text);

// "$3bc" (hexadecimal after "$"), else decimal; no number gives 0.
std::uint16_t ParsePortText(std::string_view text);

// A radio button of the Paravox group: 1 automatic, 2 $378, 3 $278, 4 the user's port, 5 none.
// Takes effect on the linker at once: the port search starts again under the new choice.
void ChoosePortMethod(linker::Linker& linker, std::uint8_t method, std::string_view userPort);

// What the dialog's controls hold, as FormHide copies them into the settings.
struct OptionsFields {
  std::uint8_t scanMethod = 1;
  std::string userPort;
  std::string interval;  // the text of the field
  bool advancedMenu = true;
  std::string foreColor, backColor;
  bool stripOnAdd = true, registerVxl = true, backup = true, emuQuotes = true, emuDosName = false;
  std::string emulator, tempDir, emuDefPath;
  std::int32_t top = 0, left = 0;
};
OptionsFields OptionsFromSettings(const base::SettingsState& s);
// Copies the fields in (an interval that the field's check refuses becomes 1500).
void TakeOverOptions(const OptionsFields& fields, base::SettingsState& s);

// The two colour presets: text and background of the menu.
struct ColourPreset {
  std::string_view fore;
  std::string_view back;
};
inline constexpr ColourPreset kStandardColours{"#000000", "#313131"};
inline constexpr ColourPreset kC64Colours{"#222231", "#000031"};

// "Delete the registry data and quit", after the user said yes: the main key and the list-file
// association go; the settings are then not written at exit (the cache and the patch store
// still are).
void ClearRegistryData(base::SettingsStore& store, bool& registryCleared);

}  // namespace veltor::shell
