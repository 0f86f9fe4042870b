/*
 * Reads the start of a catalogue row's ROM file, parses the title out of it and opens the colour
 * editor with that title and the row's cells. The editor is touched only after the read has
 * succeeded, so a failure leaves its contents as they were.
 */
#include "coled/catalogue_row_editor.h"

#include <system_error>

#include <array>
#include <cerrno>
#include <filesystem>
#include <span>

#include "base/errors.h"
#include "rom/rom_header.h"

namespace veltor::coled {

void OpenForCatalogueRow(ColourEditor& editor, const catalogue::CatalogueRow& row,
                         const base::FileAccess& files) {
  using catalogue::Column;
  using catalogue::RowData;
  const std::filesystem::path file = std::string(row.Cell(Column::kFile));
  std::array<std::uint8_t, rom::kHeaderBytes> head{};
  const base::FileHead got = files.ReadHead(file, head, 0);
  if (!got.opened || got.readError) {
    std::error_code ec;
    // A missing file is named first, since it would also fail to open; only then are a failed read
    // and a failed opening told apart.
    const std::string why =
        !std::filesystem::exists(file, ec)
            ? std::make_error_code(std::errc::no_such_file_or_directory).message()
            : std::string(got.readError ? "the file cannot be read" : "it cannot be opened");
    throw base::FileError(EIO, "Cannot read the header of " + file.string() + ": " + why + ".");
  }
  // Only the bytes really read are passed on, so a short file is not parsed as if its zero padding
  // were content.
  const rom::RomHeaderSummary h =
      rom::ParseRomHeader(std::span<const std::uint8_t>(head.data(), got.bytesRead));
  editor.Open(h.title, row.Cell(Column::kCgb), row.Data(RowData::kBgPalette),
              row.Data(RowData::kObjPalette), row.Data(RowData::kWinPalette),
              row.Cell(Column::kTitle), row.Cell(Column::kCrc), row.Cell(Column::kCc));
}

}  // namespace veltor::coled
