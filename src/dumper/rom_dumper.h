#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/abort.h"
#include "base/activity_log.h"
#include "base/progress.h"
#include "catalogue/title_database.h"
#include "linker/linker.h"
#include "rom/header_texts.h"

namespace veltor::dumper {

// A header title or alias as a file name to propose: only its printable ASCII (a colour game's
// CGB flag sits in the title's last byte), a slash made '_', no blanks at either end.
std::string ProposedFileName(std::string_view title);

// The ROM dumper without its window: the header labels of the cartridge in the linker, the bank
// count to dump, and the dump itself, every bank verified.
class RomDumper {
 public:
  RomDumper(linker::Linker& linker, const catalogue::TitleDatabase& titles, base::ActivityLog& log)
      : linker_(linker), titles_(titles), log_(log) {}

  // Reads the header of bank 0 and fills the labels; a new cartridge proposes its whole size.
  void RefreshDumperHeader();
  // "(= 0.25 Mbit)" for the bank count.
  std::string BankCountText() const;

  struct Outcome {
    bool verifyFailed = false;
    bool linkerGone = false;  // the linker stopped answering: the rest was not read
    bool aborted = false;
    // Another cartridge operation held the linker: nothing was read, no file written.
    bool refused = false;
    int banks = 0;  // written
    std::uint64_t bytes = 0;
    std::string caption;  // the gauge's last caption
    // Where a dump that failed, stopped or was cut short went because a file was already at the
    // chosen name (which only a whole verified dump replaces); empty otherwise.
    std::filesystem::path failedCopy;
    bool Ok() const { return !verifyFailed && !linkerGone && !aborted && !refused; }
  };
  // The file name the save dialog proposes (see ProposedFileName): the header title read again
  // when `headerTitleAsDefault`, else DumpDefaultName (the database's alias when it knows it).
  std::string SuggestedDumpFileName(bool headerTitleAsDefault);
  // Dumps `bankCount` banks into `file` (replacing it when all of them verified); the log names the
  // game by DumpDefaultName. Throws base::FileError when the file cannot be written.
  Outcome DumpCartridge(const std::filesystem::path& file);
  // The window was hidden: the mapper type goes back to the flash cartridge's.
  void Hidden() { linker_.mapperType = linker::mapper::kFlash; }

  rom::DumperHeaderLabels labels;
  std::string dumpDefaultName;
  std::string rememberedTitle;
  int bankCount = 2;  // SpinEdit1: 1..512
  // The gauge: banks done of the count, and its caption ("40 %", then how the dump ended).
  void SetProgress(base::ProgressObserver* progress) { progress_ = progress; }
  // The window's stop button (BitBtn2); Ctrl+C reaches a running dump through the session.
  void RequestStop() { abort_.Request(); }
  bool StopRequested() const { return abort_.Requested(); }

 private:
  linker::Linker& linker_;
  const catalogue::TitleDatabase& titles_;
  base::ActivityLog& log_;
  base::ProgressObserver* progress_ = nullptr;
  base::AbortToken abort_;
};

}  // namespace veltor::dumper
