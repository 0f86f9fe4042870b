#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veltor::coled {

// "RRGGBB" (decimal 00..31 each) as a screen colour 0xBBGGRR, each component times 8. A pair
// is the number its leading digits make, 0 when it starts with none.
std::uint32_t ColourTextToScreenColour(std::string_view rrggbb);
// The same colour as the three 8-bit components a toolkit draws with (each component x 8).
struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};
Rgb ColourTextToRgb(std::string_view rrggbb);
// Padded with "0" to six characters, each pair of 32 or more made "31". Characters that are not
// digits (pasted text) count as "0".
std::string NormaliseColourText(std::string_view text);

// USER.INI's entry for one game, as the editor writes it.
struct UserEntry {
  std::string alias;
  std::string crc;   // four hex digits
  std::string cc;    // two hex digits
  bool cgb = false;  // a Game Boy Color game: no palette lines
  std::array<std::string, 4> bg;
  std::array<std::string, 3> obj;
  std::array<std::string, 4> win;
};
inline constexpr std::size_t kSeparatorLength = 74;

// Finds the editor-written entry of crc/cc (its "CRC: 0x..../0x.." line, characters 8-11 and
// 15-16), removes its lines up to the next separator, and answers where it stood, or -1.
int FindAndRemoveUserEntry(std::vector<std::string>& lines, std::string_view crc,
                           std::string_view cc);
// The entry's lines: title, CRC line, and for a monochrome game the three palette lines.
std::vector<std::string> UserEntryLines(const UserEntry& entry);
// Writes the entry into USER.INI: in place of the game's old entry, else appended after a
// separator (a new file starts with one). The file is replaced as a whole. Throws
// base::FileError when it cannot be written.
void WriteUserIni(const std::filesystem::path& file, const UserEntry& entry);

// The editor's fields and mixer, without the window.
class ColourEditor {
 public:
  // Opening for a catalogue row: the header title, the row's CGB cell, palettes and cells.
  void Open(std::string_view headerTitle, std::string_view cgbCell, std::string_view bg,
            std::string_view obj, std::string_view win, std::string_view titleCell,
            std::string_view crc, std::string_view cc);

  void SelectColourField(int n);  // 1..11: the mixer works on it
  void ColourFieldChanged(int n, std::string_view text, bool focused);
  void ColourFieldExit(int n);  // normalised when it is enabled
  // The mixer's components: 0 red, 1 green, 2 blue.
  void ScrollBarMoved(int component, int position, bool focused);
  void ComponentTyped(int component, std::string_view text, bool focused);
  void ComponentExit(int component);  // "" becomes "00", one digit gets a leading "0"

  UserEntry Entry() const;
  std::uint32_t Swatch(int n) const { return ColourTextToScreenColour(fields[n]); }
  std::uint32_t MixerSwatch() const;
  // The swatches as RGB: field n's (1..11) and the mixer's.
  Rgb SwatchRgb(int n) const { return ColourTextToRgb(fields[static_cast<std::size_t>(n)]); }
  Rgb MixerSwatchRgb() const {
    return ColourTextToRgb(components[0] + components[1] + components[2]);
  }

  std::string headerTitle;                // Edit15
  std::string alias;                      // Edit16 (at most 18 characters typed)
  std::string crc, cc;                    // Edit17, Edit18
  std::string cgbText;                    // Edit19
  std::array<std::string, 12> fields;     // 1..11: OBJ 1-3, BG 0-3, WIN 0-3
  std::array<std::string, 3> components;  // Edit12..Edit14
  std::array<int, 3> scrollPositions{};   // 31 - value
  int currentField = 1;
  bool cgbGame = false;

 private:
  void LoadMixer(std::string_view rrggbb);
  void PutMixerIntoField();
};

}  // namespace veltor::coled
