/*
 * Turns palette texts into editable colour fields, keeps a three-part mixer in step with the
 * selected one, and stores the result as an entry in a text file. Open splits the row's palettes
 * into `fields`; the change and exit handlers then move text between a field and `components`, and
 * Entry collects it all for WriteUserIni. That function reads the file, takes out the game's old
 * entry and writes everything back. Half-typed text is tolerated throughout, because PairValue
 * reads whatever digits are there and the limit of 31 is applied afterwards.
 */
#include "coled/colour_editor.h"

#include <algorithm>

#include "base/text_file.h"

namespace veltor::coled {

namespace {

// The number a pair of characters begins with (its leading digits), 0 when none.
int PairValue(std::string_view text, std::size_t at) {
  // "07" gives 7, "7x" gives 7 and "x7" gives 0. A position past the end also gives 0, so callers
  // need not check the length.
  int v = 0;
  bool any = false;
  for (std::size_t i = at; i < at + 2 && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    v = v * 10 + (text[i] - '0');
    any = true;
  }
  return any ? v : 0;
}

// Right for 0 to 99 only; 7 becomes "07".
std::string TwoDigits(int v) {
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

// Colour k of a palette text: the six characters from character 2 + 8k.
std::string PaletteColour(std::string_view text, std::size_t k) {
  // In "#000000 #101010" colour 1 starts at index 1 + 8 = 9, just after its '#'. A text too short
  // for colour k gives an empty string, where substr would throw.
  const std::size_t at = 1 + 8 * k;
  return at < text.size() ? std::string(text.substr(at, 6)) : std::string();
}

bool StartsWith(const std::string& s, char c) { return !s.empty() && s[0] == c; }

}  // namespace

Rgb ColourTextToRgb(std::string_view t) {
  // Red sits in the lowest byte, so the components are taken out from the bottom up.
  const std::uint32_t c = ColourTextToScreenColour(t);
  return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
          static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

std::uint32_t ColourTextToScreenColour(std::string_view t) {
  // A component above 31 (a field still being typed) shows as 31 rather than spill into the
  // next colour's byte.
  const auto r = static_cast<std::uint32_t>(std::min(PairValue(t, 0), 31));
  const auto g = static_cast<std::uint32_t>(std::min(PairValue(t, 2), 31));
  const auto b = static_cast<std::uint32_t>(std::min(PairValue(t, 4), 31));
  // "310800" gives 31 * 8 = 248 for red and 8 * 8 = 64 for green, together 0x0040F8. The largest
  // component is 248, so each stays within its byte.
  return r * 8 + (g * 8) * 0x100 + (b * 8) * 0x10000;
}

std::string NormaliseColourText(std::string_view text) {
  std::string t(text.substr(0, std::min<std::size_t>(text.size(), 6)));
  for (char& c : t) {
    // Replaced before the pairs are judged, so that PairValue sees two digits in each. "4a5"
    // becomes "405", is padded to "405000" and ends as "313100".
    if (c < '0' || c > '9') c = '0';
  }
  while (t.size() < 6) t += '0';
  for (std::size_t at = 0; at < 6; at += 2) {
    if (PairValue(t, at) >= 32) t.replace(at, 2, "31");
  }
  return t;
}

int FindAndRemoveUserEntry(std::vector<std::string>& lines, std::string_view crc,
                           std::string_view cc) {
  // For "CRC: 0x1234/0x56" characters 8 to 11 are "1234" and 15 to 16 are "56".
  auto chars = [](const std::string& line, std::size_t from, std::size_t to) {
    // Characters from..to, counted from 1; shorter where the line ends.
    if (line.size() < from) return std::string();
    return line.substr(from - 1, to - from + 1);
  };
  int p = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (chars(lines[i], 8, 11) != crc) continue;
    const std::string lineCc = chars(lines[i], 15, 16);
    // A line that ends before the second number matches on the CRC alone. The index kept is that
    // of the line above, where the entry's title stands; a CRC line at the very top has no title
    // line and counts as not found.
    if (lineCc.empty() || lineCc == cc) {
      p = static_cast<int>(i) - 1;
    } else {
      // Another game with the same CRC came first, so the whole list is searched for a line where
      // both numbers agree.
      for (std::size_t k = 0; k < lines.size(); ++k) {
        if (chars(lines[k], 8, 11) == crc && chars(lines[k], 15, 16) == cc) {
          p = static_cast<int>(k) - 1;
          break;
        }
      }
    }
    break;
  }
  if (p < 0) return -1;
  // Each erase brings the next line down to p, so the index stays put. The separator itself is
  // kept, and p may end up equal to the size, which is still a valid place to insert.
  while (static_cast<std::size_t>(p) < lines.size() &&
         !StartsWith(lines[static_cast<std::size_t>(p)], '-')) {
    lines.erase(lines.begin() + p);
  }
  return p;
}

std::vector<std::string> UserEntryLines(const UserEntry& e) {
  std::vector<std::string> lines = {e.alias, "CRC: 0x" + e.crc + "/0x" + e.cc};
  if (!e.cgb) {
    lines.push_back("BGPalette: #" + e.bg[0] + " #" + e.bg[1] + " #" + e.bg[2] + " #" + e.bg[3]);
    lines.push_back("OBJPalette: #" + e.obj[0] + " #" + e.obj[1] + " #" + e.obj[2]);
    lines.push_back("WINPalette: #" + e.win[0] + " #" + e.win[1] + " #" + e.win[2] + " #" +
                    e.win[3]);
  }
  return lines;
}

void WriteUserIni(const std::filesystem::path& file, const UserEntry& entry) {
  std::error_code ec;
  bool exists = std::filesystem::is_regular_file(file, ec);
  std::vector<std::string> lines;
  int p = -1;
  if (exists) {
    lines = base::ReadTextLines(file, base::file_limit::kDatabase);
    while (!lines.empty() && StartsWith(lines.back(), ' ')) lines.pop_back();
    // A file with no lines left is written as a new one.
    if (lines.empty()) exists = false;
    p = FindAndRemoveUserEntry(lines, entry.crc, entry.cc);
  }
  const std::vector<std::string> entryLines = UserEntryLines(entry);
  if (p != -1) {
    // The separators around the old entry were left standing, so the new lines fit between them
    // and the order of games is unchanged.
    lines.insert(lines.begin() + p, entryLines.begin(), entryLines.end());
  } else {
    const std::string separator(kSeparatorLength, '-');
    if (!exists) {
      // Covers a missing file and one that came out empty; because of this, the next branch can
      // rely on there being a last line.
      lines = {separator};
    } else if (!StartsWith(lines.back(), '-')) {
      lines.push_back(separator);
    }
    lines.insert(lines.end(), entryLines.begin(), entryLines.end());
  }
  base::WriteTextLines(file, lines);
}

void ColourEditor::Open(std::string_view header, std::string_view cgbCell, std::string_view bg,
                        std::string_view obj, std::string_view win, std::string_view titleCell,
                        std::string_view crcCell, std::string_view ccCell) {
  headerTitle = header;
  std::string upper(cgbCell);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Only "yes", in any letter case, counts as a colour game; any other cell text opens the
  // palettes for editing.
  cgbGame = upper == "YES";
  if (!cgbGame) {
    // The slots are 1 to 3 for OBJ, 4 to 7 for BG and 8 to 11 for WIN; slot 0 is unused. Entry
    // reads them back by the same numbers, so the two must change together.
    for (std::size_t k = 0; k < 3; ++k) fields[1 + k] = PaletteColour(obj, k);
    for (std::size_t k = 0; k < 4; ++k) fields[4 + k] = PaletteColour(bg, k);
    for (std::size_t k = 0; k < 4; ++k) fields[8 + k] = PaletteColour(win, k);
  } else {
    for (std::size_t k = 1; k <= 11; ++k) fields[k] = "N/A";
    components = {"", "", ""};
  }
  alias = titleCell;
  crc = crcCell;
  cc = ccCell;
  // Comes after the fields and `cgbGame` are set, because it loads the mixer from them.
  SelectColourField(1);
  cgbText = cgbGame ? "Yes" : "No";
}

void ColourEditor::SelectColourField(int n) {
  // An out-of-range number selects the nearest field, so `currentField` is always a valid index
  // for PutMixerIntoField.
  currentField = std::clamp(n, 1, 11);
  if (!cgbGame) LoadMixer(fields[static_cast<std::size_t>(currentField)]);
}

void ColourEditor::LoadMixer(std::string_view t) {
  for (std::size_t c = 0; c < 3; ++c) {
    // Starting no later than the end keeps substr from throwing on a short text: "0712" loads
    // "07", "12" and "", with scroll positions 24, 19 and 31.
    components[c] = std::string(t.substr(std::min(t.size(), 2 * c), 2));
    // The component field's own rule (32 or more becomes 31) applies to what is loaded too, and
    // the scroll bar stays inside its range 0..31: a field typed as "995001" must not carry red
    // over into green.
    const int value = std::clamp(PairValue(t, 2 * c), 0, 31);
    if (PairValue(components[c], 0) >= 32) components[c] = "31";
    scrollPositions[c] = 31 - value;
  }
}

void ColourEditor::ColourFieldChanged(int n, std::string_view text, bool focused) {
  if (cgbGame || n < 1 || n > 11) return;
  fields[static_cast<std::size_t>(n)] = std::string(text.substr(0, 6));
  // Only a change in the focused field selects it and reloads the mixer; text set from elsewhere
  // is just stored.
  if (focused) SelectColourField(n);
}

void ColourEditor::ColourFieldExit(int n) {
  if (cgbGame || n < 1 || n > 11) return;
  fields[static_cast<std::size_t>(n)] = NormaliseColourText(fields[static_cast<std::size_t>(n)]);
}

void ColourEditor::PutMixerIntoField() {
  fields[static_cast<std::size_t>(currentField)] = components[0] + components[1] + components[2];
}

void ColourEditor::ScrollBarMoved(int component, int position, bool focused) {
  if (cgbGame || component < 0 || component > 2) return;
  const auto c = static_cast<std::size_t>(component);
  scrollPositions[c] = std::clamp(position, 0, 31);
  // The scale is upside down: position 0 gives "31" and position 31 gives "00".
  components[c] = TwoDigits(31 - scrollPositions[c]);
  if (focused) PutMixerIntoField();
}

void ColourEditor::ComponentTyped(int component, std::string_view text, bool focused) {
  if (cgbGame || component < 0 || component > 2) return;
  const auto c = static_cast<std::size_t>(component);
  components[c] = std::string(text.substr(0, 2));
  // With "45" typed, the field first receives that text; the call below then stores "31", which is
  // under 32, so the repetition ends there.
  if (focused) PutMixerIntoField();
  // 32 or more becomes "31", which changes the field again and stores the corrected value.
  if (PairValue(components[c], 0) >= 32) ComponentTyped(component, "31", focused);
}

void ColourEditor::ComponentExit(int component) {
  if (component < 0 || component > 2) return;
  std::string& t = components[static_cast<std::size_t>(component)];
  if (t.empty()) t = "00";
  if (t.size() == 1) t = "0" + t;
}

std::uint32_t ColourEditor::MixerSwatch() const {
  return ColourTextToScreenColour(components[0] + components[1] + components[2]);
}

UserEntry ColourEditor::Entry() const {
  UserEntry e;
  e.alias = alias;
  e.crc = crc;
  e.cc = cc;
  e.cgb = cgbGame;
  // For a colour game these slots hold "N/A", but UserEntryLines leaves the palette lines out when
  // `cgb` is set.
  for (std::size_t k = 0; k < 3; ++k) e.obj[k] = fields[1 + k];
  for (std::size_t k = 0; k < 4; ++k) e.bg[k] = fields[4 + k];
  for (std::size_t k = 0; k < 4; ++k) e.win[k] = fields[8 + k];
  return e;
}

}  // namespace veltor::coled
