#ifndef VELTOR_MENU_FONT_H
#define VELTOR_MENU_FONT_H

// The characters that have a glyph, in glyph order (tile numbers follow this order).
extern const char kGlyphChars[];
extern const unsigned char kFont[][8];

#endif
