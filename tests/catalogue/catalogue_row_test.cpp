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

}  // namespace
}  // namespace veltor::catalogue
