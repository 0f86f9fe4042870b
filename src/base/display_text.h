#pragma once

#include <string>
#include <string_view>

namespace veltor::base {

// Titles, paths and log lines are bytes in whatever code page made them. For display a front
// end wants UTF-8: every whole UTF-8 sequence stays as it is (file names are UTF-8 here), every
// other byte is read as Windows-1252 (so the log's 0x95 bullet becomes U+2022).
bool IsValidUtf8(std::string_view bytes);
std::string Windows1252ToUtf8(std::string_view bytes);
std::string DisplayText(std::string_view bytes);

}  // namespace veltor::base
