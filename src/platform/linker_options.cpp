/*
 * Turns command-line words and stored settings into one LinkerConfig. A front end asks
 * IsSharedOption about a word and passes it to ApplySharedOption, which picks up the value and
 * hands linker options on to ApplyLinkerOption. Complaints come back as text, and nullopt means
 * the value was applied. ResolveLinkerChoice belongs after the arguments, because it fills the
 * backend only while that is still empty. It sets the scan method and its base but leaves port and
 * device alone, and LinkerStack puts those two first.
 */
#include "platform/linker_options.h"

#include <exception>

#include "shell/options_rules.h"

namespace veltor::platform {

const char* const kLinkerOptionsHelp =
    "  --linker NAME      ppdev (/dev/parportN, the default), direct (I/O ports) or virtual\n"
    "                     (no hardware: the virtual linker and its cartridge)\n"
    "  --port PORT        the linker's port: an address ($378, 0xD010 or 888) or a device\n"
    "                     (/dev/parport2); default: the stored choice\n"
    "  --virtual-cart C   flash4, flash16 (default), flash64 or rom:PATH\n"
    "  --virtual-mode M   spp, epp or both (default): what the virtual linker answers to\n"
    "  --virtual-fault F  NAME=VALUE, repeatable (see README)\n";

bool IsLinkerOption(std::string_view name) {
  return name == "--linker" || name == "--port" || name == "--virtual-cart" ||
         name == "--virtual-mode" || name == "--virtual-fault";
}

bool IsSharedOption(std::string_view name) { return name == "--home" || IsLinkerOption(name); }

// `i` must be a valid index. It moves only when a next word exists, and that word is taken as the
// value whatever it looks like, even another option's name.
std::optional<std::string> ApplySharedOption(const std::vector<std::string>& argv, std::size_t& i,
                                             std::optional<std::filesystem::path>& home,
                                             LinkerConfig& linker) {
  const std::string& name = argv[i];
  if (i + 1 >= argv.size()) return name + " needs a value";
  const std::string& value = argv[++i];
  if (name == "--home") {
    if (value.empty()) return std::string("--home needs a folder");
    home = value;
    return std::nullopt;
  }
  return ApplyLinkerOption(name, value, linker);
}

void ResolveLinkerChoice(LinkerConfig& config, const base::SettingsState& stored) {
  if (config.backend.empty()) config.backend = stored.virtualParavox ? "virtual" : "ppdev";
  const std::uint8_t method = stored.record.scanMethod;
  // A stored number outside 1 to 5, such as 0 or 9, becomes kAutomatic, so the switch below sees
  // only methods from that range.
  config.scanMethod = method >= 1 && method <= 5 ? static_cast<linker::ScanMethod>(method)
                                                 : linker::ScanMethod::kAutomatic;
  switch (config.scanMethod) {
    case linker::ScanMethod::kLpt2:
      config.choiceBase = 0x278;
      break;
    case linker::ScanMethod::kUserPort:
      config.choiceBase = shell::ParsePortText(stored.record.userPort);
      break;
    case linker::ScanMethod::kAutomatic:
      // A stored 0 means no address: choiceBase then keeps what it held, 0x378 in a fresh
      // LinkerConfig.
      if (stored.portAddr != 0) config.choiceBase = stored.portAddr;
      break;
    default:
      config.choiceBase = 0x378;
      break;
  }
}

// The prefix picks the base and is cut off before parsing: "$378" and "0x378" both leave "378" in
// base 16, which is 888, the same as plain "888". A prefix with nothing after it answers nullopt.
std::optional<std::uint16_t> ParsePortAddress(const std::string& text) {
  int base = 10;
  std::string digits = text;
  if (!digits.empty() && digits[0] == '$') {
    base = 16;
    digits.erase(0, 1);
  } else if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
    base = 16;
    digits.erase(0, 2);
  }
  if (digits.empty()) return std::nullopt;
  std::size_t used = 0;
  unsigned long value = 0;
  // stoul throws both when there is no digit to read and when the number overflows; either way the
  // text is no address.
  try {
    value = std::stoul(digits, &used, base);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // stoul stops quietly at the first character it cannot use, so "888x" would pass as 888 without
  // the length check. 65536 fails the range check instead of being cut to 0 by the cast.
  if (used != digits.size() || value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<std::string> ApplyLinkerOption(std::string_view name, const std::string& value,
                                             LinkerConfig& config) {
  if (name == "--linker") {
    if (value != "virtual" && value != "ppdev" && value != "direct") {
      return "--linker takes virtual, ppdev or direct";
    }
    config.backend = value;
  } else if (name == "--port") {
    // The prefix is 12 characters long, so in "/dev/parport2" the digits start at index 12. A bare
    // "/dev/parport" is tried as an address below and refused.
    if (value.rfind("/dev/parport", 0) == 0 && value.size() > 12 &&
        value.find_first_not_of("0123456789", 12) == std::string::npos) {
      config.device = value;
      // Device and port exclude each other: each clears the other, so the last --port given wins.
      config.port.reset();
      return std::nullopt;
    }
    const std::optional<std::uint16_t> port = ParsePortAddress(value);
    if (!port || *port == 0) {
      return "--port takes a port address ($D010, 0xD010 or 53264) or a device (/dev/parport2)";
    }
    config.port = port;
    config.device.clear();
  } else if (name == "--virtual-cart") {
    // LinkerStack reads the size from the text after "flash" ("flash16" gives 16), so a new flash
    // name must keep that form. A rom: path is not opened here.
    if (value != "flash4" && value != "flash16" && value != "flash64" &&
        value.rfind("rom:", 0) != 0) {
      return "--virtual-cart takes flash4, flash16, flash64 or rom:PATH";
    }
    config.virtualCart = value;
  } else if (name == "--virtual-mode") {
    if (value != "spp" && value != "epp" && value != "both") {
      return "--virtual-mode takes spp, epp or both";
    }
    config.virtualMode = value;
  } else if (name == "--virtual-fault") {
    if (value.find('=') == std::string::npos) return "--virtual-fault takes NAME=VALUE";
    // Faults add up in the order given, while the other options overwrite. Only the "=" is checked
    // here; ApplyVirtualFault judges the name and value once the device exists.
    config.virtualFaults.push_back(value);
  } else {
    return "unknown option " + std::string(name);
  }
  return std::nullopt;
}

}  // namespace veltor::platform
