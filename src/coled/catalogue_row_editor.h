#pragma once

#include "base/file_access.h"
#include "catalogue/rom_catalogue.h"
#include "coled/colour_editor.h"

namespace veltor::coled {

// The editor opened for a catalogue row: the title from the ROM file's own header (read again:
// the catalogue's title may be the database's alias), the colour flag, palettes, title, CRC and
// CC from the row. Throws base::FileError ("Cannot read the header of FILE: why.") when the header
// cannot be read.
void OpenForCatalogueRow(ColourEditor& editor, const catalogue::CatalogueRow& row,
                         const base::FileAccess& files);

}  // namespace veltor::coled
