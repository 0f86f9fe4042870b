#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// The arguments both front ends take alike: --home DIR and the linker options. Whether `name` is
// one of them; and its value applied, answering the usage complaint when there is one (a missing
// value, an empty folder, a value the option does not take). `i` is the option's index in
// `argv` and moves past its value.
bool IsSharedOption(std::string_view name);
std::optional<std::string> ApplySharedOption(const std::vector<std::string>& argv, std::size_t& i,
                                             std::optional<std::filesystem::path>& home,
                                             LinkerConfig& linker);

// What the stored settings decide where the command line said nothing: without --linker the
// real ports (ppdev), or the virtual linker when VirtualParavox asks for it; without --port the
// port choice ScanMethod with the base it names (UserPort for 4, portaddr or $378 for 1).
void ResolveLinkerChoice(LinkerConfig& config, const base::SettingsState& stored);

// "$378" (hexadecimal), "0x378", or decimal.
std::optional<std::uint16_t> ParsePortAddress(const std::string& text);

// The lines of the options' help text, shared by both front ends' usage.
extern const char* const kLinkerOptionsHelp;

}  // namespace veltor::platform
