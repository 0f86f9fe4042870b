// The MultiROM menu: the games the builder put in the table, a cursor to choose one, a page at a
// time, the chosen game's size and save, a small settings screen, and the request to start it.
//
// The menu runs from the first 32 KiB of the image. Its settings sit at 0x0020 and the game
// table at 0x4000 (bank 1, mapped there after reset): a count, then 48-byte entries whose first
// 18 bytes are the title, zero-terminated when shorter. The table area of this file is 0xFF, so
// a byte the builder leaves alone reads 0xFF.
//
// Starting a game. This menu does not switch a cartridge over to a game: how a flash
// cartridge's mapper is told to map a game's units as a cartridge of their own is not known to
// us, and a guessed write could leave the cartridge in a state the player cannot get out of. So
// A or Start asks through one small routine, RequestStart, with a hand-off in high RAM:
//
//   0xFF80  'V'   the request's marker, written last (0xFF80 first, then 0xFF81 'G')
//   0xFF81  'G'
//   0xFF82  the chosen entry's index in the table, from 0
//   0xFF83  the index XOR 0xFF
//   0xFF84  the answer, 0 until someone answers: 1 the game was started, 2 no game is there
//
// and then waits half a second. VELTOR's preview answers it the way a mapper would: it takes the
// entry's start unit and ROM size mask, boots those units as the game's own cartridge, clears
// the marker and writes the answer. On a cartridge nobody answers, and the menu says on the
// screen that it cannot start games there, then goes back to the list.
//
// No variable has an initial value: the start-up code copies no data, so everything is set at
// run time and the tables are constants.
#include "font.h"

#define REG(address) (*(volatile unsigned char*)(address))
#define P1 REG(0xFF00)
#define LCDC REG(0xFF40)
#define STAT REG(0xFF41)
#define SCY REG(0xFF42)
#define SCX REG(0xFF43)
#define LY REG(0xFF44)
#define BGP REG(0xFF47)
#define BCPS REG(0xFF68)
#define BCPD REG(0xFF69)

#define SETTINGS ((const unsigned char*)0x0020)
#define ADVANCED_MENU 1
#define TABLE ((const unsigned char*)0x4000)
#define ENTRY_SIZE 48
#define TITLE_LENGTH 18
#define ENTRY_HAS_SAVE 19
#define ENTRY_MASK 20
#define ENTRY_BANK 21
#define ENTRY_SLOT 23

#define HAND_OFF ((volatile unsigned char*)0xFF80)
#define ANSWER 4
#define ANSWER_STARTED 1
#define ANSWER_NO_GAME 2
#define ANSWER_FRAMES 30

#define TILE_DATA ((volatile unsigned char*)0x8000)
#define BG_MAP ((volatile unsigned char*)0x9800)
#define COLUMNS 20
#define ROWS 18
#define FIRST_TITLE_ROW 6
#define PAGE_SIZE 9  // rows 6..14; the chosen game's details on rows 16 and 17

// Key bits as the pad reports them (1 = pressed).
#define KEY_A 0x01
#define KEY_B 0x02
#define KEY_SELECT 0x04
#define KEY_START 0x08
#define KEY_RIGHT 0x10
#define KEY_LEFT 0x20
#define KEY_UP 0x40
#define KEY_DOWN 0x80
#define KEY_DIRECTIONS 0xF0
#define REPEAT_AFTER 24
#define REPEAT_EVERY 4

unsigned char glyphOf[128];
char line[COLUMNS + 1];
unsigned char count;
unsigned char cursor;
unsigned char prevKeys;
unsigned char heldFrames;
unsigned char preset;

// Text and paper colours: a 15-bit colour each, and the greys of a Game Boy without colour.
typedef struct {
  const char* name;
  unsigned short ink;
  unsigned short paper;
  unsigned char greys;  // BGP: 0xFC dark text on light paper, 0x03 light on dark
} Preset;

static const Preset kPresets[] = {
    {"AS BUILT", 0, 0, 0xFC},  // the colours at 0x0021..0x0024
    {"BLACK ON WHITE", 0x0000, 0x7FFF, 0xFC},
    {"WHITE ON BLACK", 0x7FFF, 0x0000, 0x03},
    {"GREEN ON LIME", 0x0942, 0x3394, 0xFC},
    {"WHITE ON BLUE", 0x7FFF, 0x5080, 0x03},
    {"AMBER ON BLACK", 0x029F, 0x0000, 0x03},
};
#define PRESETS (sizeof kPresets / sizeof kPresets[0])

static void MakeGlyphTable(void) {
  unsigned char i;
  unsigned char c;
  for (i = 0; i < 128; ++i) glyphOf[i] = 0;  // blank
  for (i = 0; kGlyphChars[i] != 0; ++i) {
    c = (unsigned char)kGlyphChars[i];
    glyphOf[c] = i;
    if (c >= 'A' && c <= 'Z') glyphOf[c - 'A' + 'a'] = i;
  }
}

// Video memory cannot be written while the screen reads it (mode 3); a write right after the
// mode bits leave 2 and 3 lands in the horizontal or vertical blank. With the screen off the mode
// reads 0 and nothing waits.
static void WaitVideoMemory(void) {
  while (STAT & 0x02) {
  }
}

// The start of the next vertical blank; only while the screen is on.
static void WaitFrame(void) {
  while (LY >= 144) {
  }
  while (LY < 144) {
  }
}

static unsigned char ReadKeys(void) {
  unsigned char directions;
  unsigned char buttons;
  P1 = 0x20;  // select the directions; the lines settle after a few reads
  directions = P1;
  directions = P1;
  directions = P1;
  P1 = 0x10;  // select the buttons
  buttons = P1;
  buttons = P1;
  buttons = P1;
  buttons = P1;
  buttons = P1;
  P1 = 0x30;
  return (unsigned char)(((~directions & 0x0F) << 4) | (~buttons & 0x0F));
}

// Keys pressed since the last frame, and the directions again while one is held.
static unsigned char NextPress(void) {
  unsigned char keys;
  unsigned char pressed;
  WaitFrame();
  keys = ReadKeys();
  pressed = (unsigned char)(keys & ~prevKeys);
  if ((keys & KEY_DIRECTIONS) != 0 && keys == prevKeys) {
    if (++heldFrames >= REPEAT_AFTER) {
      heldFrames = REPEAT_AFTER - REPEAT_EVERY;
      pressed |= (unsigned char)(keys & KEY_DIRECTIONS);
    }
  } else {
    heldFrames = 0;
  }
  prevKeys = keys;
  return pressed;
}

// line: the text of one screen row, blank after its end.
static void LineClear(void) {
  char* at = line;
  unsigned char n = COLUMNS;
  while (n-- != 0) *at++ = ' ';
  *at = 0;
}

static unsigned char LinePut(unsigned char column, const char* text, unsigned char max) {
  char* at = line + column;
  while (max-- != 0 && *text != 0 && column < COLUMNS) {
    *at++ = *text++;
    ++column;
  }
  return column;
}

static unsigned char LineNumber(unsigned char column, unsigned short n) {
  char digits[6];
  unsigned char i = 5;
  digits[5] = 0;
  do {
    digits[--i] = (char)('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return LinePut(column, digits + i, 5);
}

static void ShowLine(unsigned char row) {
  volatile unsigned char* cell = BG_MAP + (unsigned short)row * 32;
  const char* at = line;
  unsigned char n = COLUMNS;
  unsigned char c;
  unsigned char tile;
  while (n-- != 0) {
    c = (unsigned char)*at++;
    tile = c < 128 ? glyphOf[c] : 0;
    while (STAT & 0x02) {  // see WaitVideoMemory
    }
    *cell++ = tile;
  }
}

static void ShowText(unsigned char row, unsigned char column, const char* text) {
  LineClear();
  LinePut(column, text, COLUMNS);
  ShowLine(row);
}

static void ClearRows(unsigned char from, unsigned char to) {
  LineClear();
  while (from <= to) ShowLine(from++);
}

static void LoadFont(void) {
  const unsigned char* row = &kFont[0][0];
  volatile unsigned char* tile = TILE_DATA;
  unsigned short n = 0;
  unsigned char bits;
  while (kGlyphChars[n] != 0) ++n;
  for (n *= 8; n != 0; --n) {
    // Both bit planes: ink is colour 3, paper colour 0.
    bits = *row++;
    *tile++ = bits;
    *tile++ = bits;
  }
}

static void PutColour(unsigned char low, unsigned char high) {
  WaitVideoMemory();  // the palette memory is locked like video memory
  BCPD = low;
  WaitVideoMemory();
  BCPD = high;
}

// Colour Game Boy palette 0: paper, then ink three times; BGP for the four greys.
static void SetColours(void) {
  unsigned char i;
  unsigned char inkLow = SETTINGS[1];
  unsigned char inkHigh = SETTINGS[2];
  unsigned char paperLow = SETTINGS[3];
  unsigned char paperHigh = SETTINGS[4];
  const Preset* p = &kPresets[preset];
  if (preset != 0) {
    inkLow = (unsigned char)p->ink;
    inkHigh = (unsigned char)(p->ink >> 8);
    paperLow = (unsigned char)p->paper;
    paperHigh = (unsigned char)(p->paper >> 8);
  }
  BGP = p->greys;
  BCPS = 0x80;
  PutColour(paperLow, paperHigh);
  for (i = 0; i < 3; ++i) PutColour(inkLow, inkHigh);
}

static const unsigned char* Entry(unsigned char index) {
  return TABLE + 1 + (unsigned short)index * ENTRY_SIZE;
}

static void ShowHeader(void) {
  ClearRows(0, 0);
  ShowText(1, 7, "VELTOR");
  ShowText(2, 3, "MULTIROM MENU");
  ClearRows(3, 3);
  LineClear();
  LineNumber(LinePut(1, "GAMES: ", 7), count);
  ShowLine(4);
}

// "PAGE 2/4" at the right end of row 5.
static void ShowPageNumber(void) {
  unsigned char end;
  unsigned char shift;
  unsigned char i;
  LineClear();
  if (count != 0) {
    end = LinePut(0, "PAGE ", 5);
    end = LineNumber(end, (unsigned short)(cursor / PAGE_SIZE + 1));
    end = LinePut(end, "/", 1);
    end = LineNumber(end, (unsigned short)((count + PAGE_SIZE - 1) / PAGE_SIZE));
    shift = (unsigned char)(COLUMNS - end);
    for (i = end; shift != 0 && i-- != 0;) {
      line[i + shift] = line[i];
      line[i] = ' ';
    }
  }
  ShowLine(5);
}

static void ShowTitleRow(unsigned char index) {
  LineClear();
  if (index < count) {
    if (index == cursor) line[0] = '>';
    LinePut(1, (const char*)Entry(index), TITLE_LENGTH);
  }
  ShowLine((unsigned char)(FIRST_TITLE_ROW + index % PAGE_SIZE));
}

static void ShowPage(void) {
  unsigned char first = (unsigned char)(cursor / PAGE_SIZE * PAGE_SIZE);
  unsigned char k;
  for (k = 0; k < PAGE_SIZE; ++k) {
    if ((unsigned short)first + k < count) {
      ShowTitleRow((unsigned char)(first + k));
    } else {
      ClearRows((unsigned char)(FIRST_TITLE_ROW + k), (unsigned char)(FIRST_TITLE_ROW + k));
    }
  }
}

// The chosen game's size from its ROM size mask (units of 32 KiB = 256 kbit, minus one) and its
// save as far as the entry tells it: a small save's slot code names its size, a shared small
// save has slot code 0, and a bank byte of 0x30 and more is a four-bank save.
static void ShowDetail(void) {
  const unsigned char* e = Entry(cursor);
  unsigned short units = (unsigned short)(e[ENTRY_MASK] + 1);
  unsigned char slot = e[ENTRY_SLOT];
  unsigned char at;
  LineClear();
  at = LinePut(1, "SIZE: ", 6);
  if (units < 4) {
    LinePut(LineNumber(at, (unsigned short)(units * 256)), " KBIT", 5);
  } else {
    LinePut(LineNumber(at, (unsigned short)(units / 4)), " MBIT", 5);
  }
  ShowLine(16);
  LineClear();
  at = LinePut(1, "SAVE: ", 6);
  if (e[ENTRY_HAS_SAVE] == 0x00) {
    LinePut(at, "NONE", 4);
  } else if (slot >= 0x20 && slot <= 0x3F) {
    LinePut(at, "2 KBIT", 6);
  } else if (slot >= 0x40 && slot <= 0x5F) {
    LinePut(at, "16 KBIT", 7);
  } else if (slot == 0x00) {
    LinePut(at, "SHARED SMALL", 12);
  } else if (e[ENTRY_BANK] >= 0x30) {
    LinePut(at, "256 KBIT", 8);
  } else {
    LinePut(at, "64 KBIT", 7);
  }
  ShowLine(17);
}

static void ShowList(void) {
  ShowHeader();
  if (count == 0) {
    ClearRows(5, 5);
    ShowText(FIRST_TITLE_ROW, 1, "THERE ARE NO GAMES");
    ShowText(FIRST_TITLE_ROW + 1, 1, "IN THIS MENU.");
    ClearRows(FIRST_TITLE_ROW + 2, ROWS - 1);
    return;
  }
  ShowPageNumber();
  ShowPage();
  ClearRows(FIRST_TITLE_ROW + PAGE_SIZE, 15);
  ShowDetail();
}

static void MoveCursor(unsigned char to) {
  unsigned char from = cursor;
  if (to == from) return;
  cursor = to;
  if (from / PAGE_SIZE == to / PAGE_SIZE) {
    ShowTitleRow(from);
    ShowTitleRow(to);
  } else {
    ShowPageNumber();
    ShowPage();
  }
  ShowDetail();
}

// A page on or back, on the same row of the page where there is one; past the last page is the
// first and before the first the last.
static unsigned char PageMove(unsigned char forward) {
  unsigned char pages = (unsigned char)((count + PAGE_SIZE - 1) / PAGE_SIZE);
  unsigned char page = (unsigned char)(cursor / PAGE_SIZE);
  unsigned short to;
  if (forward) {
    page = (unsigned char)(page + 1 == pages ? 0 : page + 1);
  } else {
    page = (unsigned char)(page == 0 ? pages - 1 : page - 1);
  }
  to = (unsigned short)page * PAGE_SIZE + cursor % PAGE_SIZE;
  if (to >= count) to = (unsigned short)(count - 1);
  return (unsigned char)to;
}

static void WaitForAKey(void) {
  while (NextPress() == 0) {
  }
}

static void ShowMessage(const char* const* lines, unsigned char n) {
  unsigned char row = FIRST_TITLE_ROW;
  unsigned char i;
  ClearRows(5, 5);
  for (i = 0; i < n; ++i) ShowText(row++, 1, lines[i]);
  ClearRows(row, ROWS - 2);
  ShowText(ROWS - 1, 1, "PRESS A BUTTON.");
}

static const char* const kNoCartStart[] = {
    "THIS MENU CANNOT",    "START GAMES ON A", "CARTRIDGE. TRY THEM",
    "IN VELTOR'S PREVIEW", "ON A PC.",
};
static const char* const kNoGameThere[] = {
    "THE PREVIEW FOUND",
    "NO GAME WHERE THIS",
    "ENTRY POINTS IN THE",
    "IMAGE.",
};

// The hand-off described at the top of this file. Answers what the answer byte said (0: nobody
// answered).
static unsigned char RequestStart(unsigned char index) {
  unsigned char frames;
  unsigned char answer;
  HAND_OFF[ANSWER] = 0;
  HAND_OFF[2] = index;
  HAND_OFF[3] = (unsigned char)~index;
  HAND_OFF[1] = 'G';
  HAND_OFF[0] = 'V';
  for (frames = 0; frames < ANSWER_FRAMES && HAND_OFF[ANSWER] == 0; ++frames) WaitFrame();
  answer = HAND_OFF[ANSWER];
  HAND_OFF[0] = 0;
  HAND_OFF[1] = 0;
  HAND_OFF[ANSWER] = 0;
  return answer;
}

static void StartGame(void) {
  const unsigned char answer = RequestStart(cursor);
  if (answer == ANSWER_STARTED) return;  // back from the game: the list is as it was
  if (answer == ANSWER_NO_GAME) {
    ShowMessage(kNoGameThere, sizeof kNoGameThere / sizeof kNoGameThere[0]);
  } else {
    ShowMessage(kNoCartStart, sizeof kNoCartStart / sizeof kNoCartStart[0]);
  }
  WaitForAKey();
  ShowList();
}

// The advanced menu's own settings: the text and paper colours, applied as the cursor moves.
// They live in work RAM only: the cartridge's save RAM belongs to the games.
static void ShowPresetRow(unsigned char i) {
  LineClear();
  if (i == preset) line[0] = '>';
  LinePut(1, kPresets[i].name, 18);
  ShowLine((unsigned char)(5 + i));
}

static void Settings(void) {
  unsigned char i;
  unsigned char pressed;
  unsigned char from;
  ClearRows(0, 0);
  ShowText(1, 3, "MENU SETTINGS");
  ClearRows(2, 2);
  ShowText(3, 1, "TEXT AND PAPER:");
  ClearRows(4, 4);
  for (i = 0; i < PRESETS; ++i) ShowPresetRow(i);
  ClearRows((unsigned char)(5 + PRESETS), 11);
  ShowText(12, 1, "UP, DOWN: CHOOSE");
  ShowText(13, 1, "A, B, SELECT: BACK");
  ClearRows(14, 14);
  ShowText(15, 1, "NOT KEPT AFTER");
  ShowText(16, 1, "POWER OFF.");
  ClearRows(17, 17);
  for (;;) {
    pressed = NextPress();
    if (pressed & (KEY_A | KEY_B | KEY_SELECT | KEY_START)) return;
    from = preset;
    if (pressed & KEY_UP) {
      preset = (unsigned char)(preset == 0 ? PRESETS - 1 : preset - 1);
    } else if (pressed & KEY_DOWN) {
      preset = (unsigned char)(preset + 1 == PRESETS ? 0 : preset + 1);
    }
    if (preset != from) {
      ShowPresetRow(from);
      ShowPresetRow(preset);
      SetColours();
    }
  }
}

void main(void) {
  unsigned char pressed;

  HAND_OFF[0] = 0;  // high RAM holds anything at power-on
  HAND_OFF[1] = 0;
  HAND_OFF[ANSWER] = 0;
  count = TABLE[0];
  cursor = 0;
  prevKeys = 0;
  heldFrames = 0;
  preset = 0;
  MakeGlyphTable();

  while (LY < 144) {
  }
  LCDC = 0x00;  // video memory is free to write while the screen is off
  // Every visible cell is written below; the map beyond 20 x 18 is never scrolled into view.
  LoadFont();
  SetColours();
  SCX = 0;
  SCY = 0;
  ShowList();
  LCDC = 0x91;  // screen on, tiles at 0x8000, map at 0x9800, background on

  for (;;) {
    pressed = NextPress();
    if ((pressed & KEY_SELECT) && SETTINGS[0] == ADVANCED_MENU) {
      Settings();
      ShowList();
      continue;
    }
    if (count == 0) continue;
    if (pressed & (KEY_A | KEY_START)) {
      StartGame();
    } else if (pressed & KEY_UP) {
      MoveCursor((unsigned char)(cursor == 0 ? count - 1 : cursor - 1));
    } else if (pressed & KEY_DOWN) {
      MoveCursor((unsigned char)(cursor + 1 == count ? 0 : cursor + 1));
    } else if (pressed & KEY_RIGHT) {
      MoveCursor(PageMove(1));
    } else if (pressed & KEY_LEFT) {
      MoveCursor(PageMove(0));
    }
  }
}
