// The MultiROM menu: shows the product name and the games the builder put in the table.
//
// The menu runs from the first 32 KiB of the image. Its settings sit at 0x0020 and the game
// table at 0x4000 (bank 1, mapped there after reset): a count, then 48-byte entries whose first
// 18 bytes are the title, zero-terminated when shorter.
//
// No variable has an initial value: the start-up code copies no data, so everything lives in
// locals and constant tables.
#include "font.h"

#define REG(address) (*(volatile unsigned char*)(address))
#define LCDC REG(0xFF40)
#define LY REG(0xFF44)
#define BGP REG(0xFF47)
#define SCY REG(0xFF42)
#define SCX REG(0xFF43)
#define BCPS REG(0xFF68)
#define BCPD REG(0xFF69)

#define SETTINGS ((const unsigned char*)0x0020)
#define TABLE ((const unsigned char*)0x4000)
#define ENTRY_SIZE 48
#define TITLE_LENGTH 18

#define TILE_DATA ((volatile unsigned char*)0x8000)
#define BG_MAP ((volatile unsigned char*)0x9800)

static unsigned char GlyphOf(char c) {
  unsigned char i;
  if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  for (i = 0; kGlyphChars[i] != 0; ++i) {
    if (kGlyphChars[i] == c) return i;
  }
  return 0;  // blank
}

static void Put(unsigned char row, unsigned char column, const char* text, unsigned char max) {
  volatile unsigned char* cell = BG_MAP + (unsigned short)row * 32 + column;
  while (max-- != 0 && *text != 0 && column++ < 20) *cell++ = GlyphOf(*text++);
}

static void PutNumber(unsigned char row, unsigned char column, unsigned char n) {
  char digits[4];
  digits[0] = (char)('0' + n / 100);
  digits[1] = (char)('0' + n / 10 % 10);
  digits[2] = (char)('0' + n % 10);
  digits[3] = 0;
  Put(row, column, n >= 100 ? digits : n >= 10 ? digits + 1 : digits + 2, 3);
}

static void LoadFont(void) {
  unsigned char g;
  unsigned char r;
  volatile unsigned char* tile = TILE_DATA;
  for (g = 0; kGlyphChars[g] != 0; ++g) {
    for (r = 0; r < 8; ++r) {
      // Both bit planes: ink is colour 3, paper colour 0.
      *tile++ = kFont[g][r];
      *tile++ = kFont[g][r];
    }
  }
}

static void SetColours(void) {
  unsigned char i;
  BGP = 0xFC;  // colours 1 to 3 dark, 0 light
  // Colour Game Boy palette 0: paper from the background setting, ink from the foreground.
  BCPS = 0x80;
  BCPD = SETTINGS[3];
  BCPD = SETTINGS[4];
  for (i = 0; i < 3; ++i) {
    BCPD = SETTINGS[1];
    BCPD = SETTINGS[2];
  }
}

void main(void) {
  unsigned short i;
  unsigned char count;
  unsigned char shown;
  const unsigned char* entry;

  while (LY < 144) {
  }
  LCDC = 0x00;  // video memory is free to write while the screen is off

  for (i = 0; i < 32 * 32; ++i) BG_MAP[i] = 0;
  LoadFont();
  SetColours();
  SCX = 0;
  SCY = 0;

  Put(1, 7, "VELTOR", 6);
  Put(2, 3, "MULTIROM MENU", 13);
  count = TABLE[0];
  Put(4, 1, "GAMES:", 6);
  PutNumber(4, 8, count);
  entry = TABLE + 1;
  for (shown = 0; shown < count && shown < 12; ++shown) {
    Put((unsigned char)(6 + shown), 1, (const char*)entry, TITLE_LENGTH);
    entry += ENTRY_SIZE;
  }

  LCDC = 0x91;  // screen on, tiles at 0x8000, map at 0x9800, background on
  for (;;) {
  }
}
