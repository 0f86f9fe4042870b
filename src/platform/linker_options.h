#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "platform/linker_stack.h"

namespace veltor::platform {

// The linker options both front ends take (--linker, --port, --virtual-cart, --virtual-mode,
// --virtual-fault), each followed by its value.
bool IsLinkerOption(std::string_view name);
// Applies one option's value to the configuration; answers the usage complaint when the value is
// not one the option takes.
std::optional<std::string> ApplyLinkerOption(std::string_view name, const std::string& value,
                                             LinkerConfig& config);
// What the stored settings decide where the command line said nothing: without --linker the
// real ports (ppdev), or the virtual linker when VirtualParavox asks for it; without --port the
// port choice ScanMethod with the base it names (UserPort for 4, portaddr or $378 for 1).
void ResolveLinkerChoice(LinkerConfig& config, const base::SettingsState& stored);

// "$378" (hexadecimal), "0x378", or decimal.
std::optional<std::uint16_t> ParsePortAddress(const std::string& text);

// The lines of the options' help text, shared by both front ends' usage.
extern const char* const kLinkerOptionsHelp;

}  // namespace veltor::platform
