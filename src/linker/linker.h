#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/event_pump.h"
#include "base/session_flags.h"
#include "linker/paravox.h"
#include "rom/code_tables.h"
#include "rom/rom_header.h"

namespace veltor::linker {

// What the linker operations answer.
enum class LinkerResult : std::uint8_t {
  kOk = 0,
  kEraseFailed = 1,
  kProgramFailed = 2,
  kHalfPageWrong = 3,
  kSizeNotSupported = 5,
  kWriteFailed = 7,
  kVerifyFailed = 8,
  kBankBeyondChip = 9,
  kSramBankTooHigh = 10,
  kStatusTimeout = 13,
  kSramUnstable = 14,
  // The linker stopped answering during the transfer: what was read is all 0xFF, which reads
  // back the same every time, so only asking the linker itself tells.
  kLinkerGone = 15,
};
// The result codes by their short names, as the protocol code uses them.
namespace result {
inline constexpr LinkerResult kOk = LinkerResult::kOk;
inline constexpr LinkerResult kEraseFailed = LinkerResult::kEraseFailed;
inline constexpr LinkerResult kProgramFailed = LinkerResult::kProgramFailed;
inline constexpr LinkerResult kHalfPageWrong = LinkerResult::kHalfPageWrong;
inline constexpr LinkerResult kSizeNotSupported = LinkerResult::kSizeNotSupported;
inline constexpr LinkerResult kWriteFailed = LinkerResult::kWriteFailed;
inline constexpr LinkerResult kVerifyFailed = LinkerResult::kVerifyFailed;
inline constexpr LinkerResult kBankBeyondChip = LinkerResult::kBankBeyondChip;
inline constexpr LinkerResult kSramBankTooHigh = LinkerResult::kSramBankTooHigh;
inline constexpr LinkerResult kStatusTimeout = LinkerResult::kStatusTimeout;
inline constexpr LinkerResult kSramUnstable = LinkerResult::kSramUnstable;
inline constexpr LinkerResult kLinkerGone = LinkerResult::kLinkerGone;
}  // namespace result
// The code as the log and the tests' tables give it.
constexpr int Code(LinkerResult r) { return static_cast<int>(r); }

// How the linker is looked for (the ScanMethod setting's values).
enum class ScanMethod : std::uint8_t {
  kAutomatic = 1,  // LPT1 then LPT2, EPP before SPP
  kLpt1 = 2,       // 0x378
  kLpt2 = 3,       // 0x278
  kUserPort = 4,   // the port the user gave
  kNone = 5,       // no linker: never looked for
};

// Which mapper the cartridge has, as the bank selection needs to know.
// (the values of rom::Mapper, the cartridge-type table's column, as the byte the state keeps)
namespace mapper {
inline constexpr std::uint8_t kMbc1 = static_cast<std::uint8_t>(rom::Mapper::kMbc1);
inline constexpr std::uint8_t kMbc2 = static_cast<std::uint8_t>(rom::Mapper::kMbc2);
inline constexpr std::uint8_t kMbc3 = static_cast<std::uint8_t>(rom::Mapper::kMbc3);
inline constexpr std::uint8_t kMbc5 = static_cast<std::uint8_t>(rom::Mapper::kMbc5);
inline constexpr std::uint8_t kNone = static_cast<std::uint8_t>(rom::Mapper::kNone);
inline constexpr std::uint8_t kFlash = static_cast<std::uint8_t>(rom::Mapper::kFlash);
inline constexpr std::uint8_t kOther = static_cast<std::uint8_t>(rom::Mapper::kOther);
}  // namespace mapper
std::uint8_t MapperTypeFor(std::uint8_t cartTypeByte);

// The order in which the automatic choice tries the ports found: the stored port first (where
// the linker was last), then $378 and $278 where they exist, then the others (a PCIe or
// ExpressCard card's) as the system lists them. Each once; 0 is no port.
std::vector<std::uint16_t> AutoScanOrder(const std::vector<std::uint16_t>& found,
                                         std::uint16_t stored);

// The cartridge operations. Each holds the linker for its whole length, the event pump it runs
// between banks included: a second one started from that pump would talk to the linker between
// the first one's banks, and what the first one reads or writes could change under it.
enum class CartOperation : std::uint8_t {
  kNone,
  kFlash,
  kDump,
  kSramTransfer,
  kSramBackup,
  kSramRestore,
  kSramAnalysis,
};
// "a flash", "a dump", "an SRAM transfer", ...
std::string_view OperationName(CartOperation op);
// Why an operation was refused while `holder` runs: "Paravox busy: a flash is running."
std::string LinkerInUseText(CartOperation holder);

struct LinkerFlags {
  bool portSettled = false;
  bool linkerUsable = false;
  bool linkerBusy = false;
  bool cartMessagePending = true;
  bool flashInProgress = false;
  // The cartridge operation that holds the linker (ClaimLinker), if any.
  CartOperation operation = CartOperation::kNone;
  bool enabledLogArmed = true;
  bool disabledLogArmed = true;
};

// What the window's cartridge panel shows.
struct LinkerIndicators {
  bool linkerAbsentShown = true;    // Image2
  bool linkerPresentShown = false;  // Image3
  bool cart64Shown = false;         // Image4
  bool cart16Shown = false;         // Image5
  bool cart4Shown = false;          // Image6
  bool plainCartShown = false;      // Image7
  std::string portText;             // Label1, "$0378/EPP" ("Virtual Paravox $0378/EPP")
  std::string portName;             // the port alone, "$0378/EPP"
  int gaugeProgress = 1;
  int gaugeMax = 100;
  std::string gaugeCaption;
  bool gaugeHint = false;
  bool statusVisible = false;
  std::string statusText;
  bool outcomeHeld = false;  // a failed flash's outcome, which a poll without a linker keeps
};

// Which cartridge picture the panel shows (at most one).
enum class CartPicture : std::uint8_t { kNone, kFlash4, kFlash16, kFlash64, kPlain };

// The cartridge panel (GroupBox1) as a value: what the window draws after a poll.
struct CartPanel {
  bool linkerFound = false;  // the linker picture rather than the "no linker" one
  std::string portText;      // "$0378/EPP"
  CartPicture picture = CartPicture::kNone;
  std::string statusText;  // the flash status line, while it is shown
  bool operator==(const CartPanel&) const = default;
};

// What one poll asks of the window besides the indicators.
struct PollOutcome {
  CartPanel panel;
  bool refreshSramPage = false;  // the SRAM page should run its analysis
  bool clearSramPage = false;    // ... or show "Paravox not enabled."
  bool refreshDumper = false;    // the dumper's header view, when it is open
  bool refreshCapacity = false;
};

// The linker and the cartridge behind it: port protocol, detection and poll, cartridge memory,
// flash programming. One per session; every operation runs on the caller's thread and lets the
// window run through the event pump where the waits say so.
class Linker {
 public:
  Linker(PortIo& io, base::Clock& clock, base::EventPump& pump, base::ActivityLog& log);

  // The session's flags (PollAllowed, Ctrl+C) this linker consults: its own until the front end
  // hands it the session's, so that there is one of each.
  base::SessionFlags& Session() { return *session_; }
  void AttachSession(base::SessionFlags& session) { session_ = &session; }
  // The cartridge panel as it stands.
  CartPanel Panel() const;

  Paravox& Protocol() { return protocol_; }
  LinkerTiming& Timing() { return timing_; }
  base::ActivityLog& Log() { return log_; }
  // An outcome of a flash, a dump or an SRAM transfer as the user reads it: with the virtual
  // linker it says so ("MultiROM flashed OK (virtual cartridge)", "Dump OK (virtual
  // cartridge).").
  std::string OutcomeText(std::string_view text) const;

  // --- detection and poll
  bool ProbeLinker(std::uint16_t base, PortMode mode);
  bool ReprobeLinker();
  bool AutoScanPorts();
  int IdentifyFlashCart();
  void FlashWriteCpu(std::uint16_t address, std::uint8_t value);
  void FlashWrite4M(std::uint8_t hi, std::uint8_t mid, std::uint8_t lo, std::uint8_t value);
  void FlashWrite16M(std::uint32_t wordAddress, std::uint8_t value);
  void FlashWrite64M(std::uint32_t address, std::uint8_t value);
  void ShowLinkerEnabled();
  void ShowLinkerDisabled();
  // The poll timer's body. `sramPageActive` and `loadComplete` are the window's state;
  // `dumperVisible` whether the ROM dumper is open.
  PollOutcome PollLinker(bool sramPageActive, bool loadComplete, bool dumperVisible);
  // A poll running inside the window's message handling ends there: waited for (ten seconds at
  // most, for a flag nothing on this thread could clear).
  void WaitWhileLinkerBusy();
  // The one "linker in use" rule of every cartridge operation: a running poll is waited for, but
  // while another operation holds the linker the claim is refused at once (false). A claim that
  // succeeds holds the linker until ReleaseLinker; LinkerClaim does both.
  bool ClaimLinker(CartOperation op);
  void ReleaseLinker();
  // Told whenever an operation claims or releases the linker: the front end's busy state.
  std::function<void()> operationChanged;
  // Told when an operation has released the linker, with what it was: what the cartridge holds
  // is kept at once (the virtual linker's files). Must not throw.
  std::function<void(CartOperation)> operationEnded;

  // --- cartridge memory
  void SetMapperType();
  void SelectRomBank(std::uint16_t bank);
  rom::RomHeaderSummary ReadCartHeader(std::uint16_t bank);
  void ReadRomBank(std::uint16_t bank);
  LinkerResult VerifyRomBank(std::uint16_t bank);
  void SramEnable();
  void SelectSramBank(std::uint8_t bank);
  LinkerResult ReadSramBank(std::uint8_t bank);
  LinkerResult ReadSramBankVerified(std::uint8_t bank);
  LinkerResult WriteSramBank(std::uint8_t bank);
  LinkerResult WriteSramBankVerified(std::uint8_t bank);

  // --- flash programming: one 16 KiB bank from the bank buffer
  LinkerResult ProgramBank(std::uint16_t bank);

  // State.
  std::array<std::uint8_t, 32768> bankBuffer{};
  std::uint16_t cursor = 0;
  std::uint16_t pageCounter = 0;
  std::uint8_t mapperType = mapper::kFlash;
  int cartSizeMbit = 0;
  int cartBankCount = 0;
  LinkerFlags flags;
  LinkerIndicators indicators;
  ScanMethod scanMethod = ScanMethod::kAutomatic;
  std::uint16_t basePort = 0x378;
  std::vector<std::uint16_t> lptPorts = {0x378, 0x278};  // the ports the automatic scan tries
  // The ports lead to the virtual linker: nothing it does may pass for the real one's work.
  bool isVirtual = false;
  // Why no linker answers, for the log of the first poll that finds none (once a run); unset,
  // nothing is said.
  std::function<std::string()> noLinkerDiagnosis;
  bool noLinkerDiagnosed = false;
  bool cameraCart = false;  // SetMapperType found the camera's cartridge type
  bool sramAnalysed = false;
  std::function<void()> sramAnalysisStale;  // the SRAM page's "not analysed" mark

 private:
  LinkerResult TransferSramBank(std::uint8_t bank, bool write);
  // Selects a bank for a block read; answers whether it appears in the upper window.
  bool SelectBankForReading(std::uint16_t bank);
  void ReadPage(bool upperWindow, std::uint8_t page, std::uint8_t* into);
  std::uint8_t ReadCartByte(std::uint16_t address);
  // flash chips
  bool ToggleWait4M();
  LinkerResult ProgramBank4M(std::uint16_t bank);
  LinkerResult StatusPoll16M();
  LinkerResult EraseChip16M();
  LinkerResult ProgramHalfPage16M(std::uint16_t bank, std::uint8_t start);
  LinkerResult ProgramBank16M(std::uint16_t bank);
  std::uint8_t ReadStatus64M();
  LinkerResult WaitReady64M();
  LinkerResult EraseBlock64M(std::uint32_t address);
  LinkerResult WriteBuffer64M(std::uint32_t address);
  LinkerResult ProgramBank64M(std::uint16_t bank);
  void Command4M(std::uint8_t command);
  void Command16M(std::uint8_t command);
  bool Elapsed(std::uint64_t startMicros, std::uint32_t ms) const;

  base::SessionFlags ownSession_;
  base::SessionFlags* session_ = &ownSession_;
  Paravox protocol_;
  LinkerTiming timing_;
  base::EventPump& pump_;
  base::ActivityLog& log_;
};

// Holds the linker for one operation for as long as it lives (when the claim was granted).
class LinkerClaim {
 public:
  LinkerClaim(Linker& linker, CartOperation op)
      : linker_(linker), holder_(linker.flags.operation), held_(linker.ClaimLinker(op)) {}
  ~LinkerClaim() {
    if (held_) linker_.ReleaseLinker();
  }
  LinkerClaim(const LinkerClaim&) = delete;
  LinkerClaim& operator=(const LinkerClaim&) = delete;

  bool Held() const { return held_; }
  // The refusal's text, when the claim was refused.
  std::string Refusal() const { return LinkerInUseText(holder_); }

 private:
  Linker& linker_;
  CartOperation holder_;
  bool held_;
};

}  // namespace veltor::linker
