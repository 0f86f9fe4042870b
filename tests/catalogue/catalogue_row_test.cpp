#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/rom_catalogue.h"

namespace veltor::catalogue {
namespace {

rom::RomHeaderSummary Header(const char* title) {
  rom::RomHeaderSummary h;
  h.title = title;
  return h;
}

// A scanned row starts with the default palettes; whatever is set or assigned afterwards is what
// the row reports, and the other palettes stay as they were.
TEST(CatalogueRow, DefaultPalettesUntilSetOrAssigned) {
  RomCatalogue cat;
  cat.AddScannedRow(Header("ALPHA"), "/roms/a.gb", 32768);
  cat.AddScannedRow(Header("BETA"), "/roms/b.gb", 65536);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(cat.Entry(i).Data(RowData::kBgPalette), kDefaultBgPalette);
    EXPECT_EQ(cat.Entry(i).Data(RowData::kObjPalette), kDefaultObjPalette);
    EXPECT_EQ(cat.Entry(i).Data(RowData::kWinPalette), kDefaultBgPalette);
  }
  EXPECT_EQ(cat.Entry(0).Cell(Column::kTitle), "ALPHA");
  EXPECT_EQ(cat.Entry(0).Cell(Column::kFile), "/roms/a.gb");
  EXPECT_EQ(cat.Entry(0).Data(RowData::kSize), "32768");
  EXPECT_EQ(cat.Entry(0).Data(RowData::kInMultiRom), "");

  cat.UpdateEntry(0, [](CatalogueRow& row) {
    row.SetData(RowData::kObjPalette, "#010203 #040506 #070809");
    row.SetData(RowData::kWinPalette, "");  // an empty palette is a palette too, not the default
  });
  const CatalogueRow& a = cat.Entry(0);
  EXPECT_EQ(a.Data(RowData::kBgPalette), kDefaultBgPalette);
  EXPECT_EQ(a.Data(RowData::kObjPalette), "#010203 #040506 #070809");
  EXPECT_EQ(a.Data(RowData::kWinPalette), "");
  EXPECT_EQ(a.Data(RowData::kSize), "32768");
  EXPECT_EQ(a.Cell(Column::kTitle), "ALPHA");
  EXPECT_EQ(cat.Entry(1).Data(RowData::kObjPalette), kDefaultObjPalette);  // only row 0 changed

  // Rows kept as a whole (a cache hit) carry their own texts.
  CatalogueRow copy;
  std::vector<std::string> texts(kColumnCount + kRowDataCount, "x");
  texts[kColumnCount + 0] = "#111111";
  texts[kColumnCount + 1] = "";
  copy.Assign(texts);
  EXPECT_EQ(copy.Data(RowData::kBgPalette), "#111111");
  EXPECT_EQ(copy.Data(RowData::kObjPalette), "");
  EXPECT_EQ(copy.Data(RowData::kWinPalette), "x");
  // A copy of a scanned row keeps its defaults.
  CatalogueRow scanned = cat.Entry(1);
  EXPECT_EQ(scanned.Data(RowData::kWinPalette), kDefaultBgPalette);
}

// Every text of a scanned row, from the header's bytes and the file's size, field by field.
TEST(CatalogueRow, ScannedRowHoldsEveryHeaderText) {
  struct Case {
    const char* title;
    std::uint16_t crc;
    std::uint8_t cc, cgb, sgb, cartType, ramCode;
    std::uint64_t fileSize;
    // title file crc cc cgb sgb mbit sram share | in-list size kbit stripped
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"TETRIS          ",
       0x16BF,
       0x0A,
       0x00,
       0x00,
       0x00,
       0x00,
       32768,
       {"TETRIS          ", "/r/t.gb", "16BF", "0A", "No", "No", "0.25", "-", "", "", "32768", "0",
        ""}},
      {"POKEMON YELLOW\x80",
       0x047C,
       0xD4,
       0x80,
       0x03,
       0x1B,
       0x03,
       1048576,
       {"POKEMON YELLOW\x80", "/r/p.gbc", "047C", "D4", "Yes", "Yes", "8", "256 kBit", "No", "",
        "1048576", "256", ""}},
      {"ZELDA",
       0xFFFF,
       0xFF,
       0xC0,
       0x02,
       0x06,
       0x00,
       4194304,
       {"ZELDA", "/r/z.gb", "FFFF", "FF", "Yes", "No", "32", "2 kBit", "No", "", "4194304", "2",
        ""}},
      {"",
       0x0000,
       0x00,
       0x40,
       0x01,
       0x03,
       0x04,
       3 * 65536 + 1,
       {"", "/r/odd.gb", "0000", "00", "No", "No", "1.50000762939453", "1024 kBit", "No", "",
        "196609", "1024", ""}},
      {"HUGE",
       0x1234,
       0x56,
       0x00,
       0x00,
       0x00,
       0x00,
       0x1'0000'0000ull,
       {"HUGE", "/r/h.gb", "1234", "56", "No", "No", "16384", "-", "", "", "2147483647", "0", ""}},
  };
  RomCatalogue cat;
  for (const Case& c : cases) {
    rom::RomHeaderSummary h;
    h.title = c.title;
    h.globalChecksum = c.crc;
    h.headerChecksum = c.cc;
    h.cgbFlag = c.cgb;
    h.sgbFlag = c.sgb;
    h.cartType = c.cartType;
    h.ramSizeCode = c.ramCode;
    cat.AddScannedRow(h, c.texts[1], c.fileSize);
  }
  ASSERT_EQ(cat.Count(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < cat.Count(); ++i) {
    const CatalogueRow& row = cat.Entry(i);
    const std::vector<std::string>& want = cases[i].texts;
    std::vector<std::string> got;
    for (std::size_t k = 0; k < kColumnCount; ++k) {
      got.emplace_back(row.Cell(static_cast<Column>(k)));
    }
    for (RowData d :
         {RowData::kInMultiRom, RowData::kSize, RowData::kSramKbit, RowData::kStripped}) {
      got.emplace_back(row.Data(d));
    }
    EXPECT_EQ(got, want) << "row " << i;
    EXPECT_EQ(row.Data(RowData::kBgPalette), kDefaultBgPalette);
    EXPECT_EQ(row.Data(RowData::kObjPalette), kDefaultObjPalette);
    EXPECT_EQ(row.Data(RowData::kWinPalette), kDefaultBgPalette);
  }
}

// Scanned rows keep their texts in the catalogue's pool: a row copied out, or a copy of the whole
// catalogue, keeps its texts when the catalogue is cleared and filled again (the pool's memory
// then holds other rows' texts), and a text set on one row changes that row alone.
TEST(CatalogueRow, RowsOutliveTheCataloguePoolTheyCameFrom) {
  auto fill = [](RomCatalogue& cat, const std::string& stem, int rows) {
    for (int i = 0; i < rows; ++i) {
      cat.AddScannedRow(Header((stem + std::to_string(i)).c_str()),
                        "/roms/" + stem + std::to_string(i) + ".gb", 32768);
    }
  };
  RomCatalogue cat;
  fill(cat, "FIRST", 2000);  // more than one block of the pool
  CatalogueRow kept = cat.Entry(1500);
  RomCatalogue copy = cat;
  RomCatalogue assigned;
  fill(assigned, "OTHER", 10);
  assigned = cat;
  cat.UpdateEntry(7, [](CatalogueRow& row) { row.SetCell(Column::kTitle, "RENAMED"); });
  EXPECT_EQ(cat.Entry(7).Cell(Column::kTitle), "RENAMED");
  EXPECT_EQ(cat.Entry(7).Cell(Column::kFile), "/roms/FIRST7.gb");
  EXPECT_EQ(cat.Entry(8).Cell(Column::kTitle), "FIRST8");

  cat.ClearCatalogue();
  fill(cat, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 2000);
  {
    RomCatalogue moved = std::move(cat);
    EXPECT_EQ(moved.Entry(3).Cell(Column::kTitle), "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX3");
  }
  EXPECT_EQ(kept.Cell(Column::kTitle), "FIRST1500");
  EXPECT_EQ(kept.Cell(Column::kFile), "/roms/FIRST1500.gb");
  EXPECT_EQ(kept.Data(RowData::kSize), "32768");
  for (const RomCatalogue* c : {&copy, &assigned}) {
    ASSERT_EQ(c->Count(), 2000);
    EXPECT_EQ(c->Entry(7).Cell(Column::kTitle), "FIRST7");
    EXPECT_EQ(c->Entry(1999).Cell(Column::kFile), "/roms/FIRST1999.gb");
    EXPECT_EQ(c->Entry(1999).Data(RowData::kObjPalette), kDefaultObjPalette);
  }
}

}  // namespace
}  // namespace veltor::catalogue
