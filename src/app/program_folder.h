#pragma once

#include <QString>
#include <cstdio>
#include <filesystem>
#include <string>

namespace veltor::app {

// What a user reads when the program folder cannot be written: which folder, why, what the
// program keeps there, and the two ways out.
QString UnwritableProgramFolderText(const std::filesystem::path& dir, const std::string& reason);

// Before anything is started in the program folder: one that cannot be written is named in a
// box that begins "ERROR: " and in a line on `log` (the window's log would be written there
// too, so it cannot hold it). Answers whether the folder can be written.
bool CheckProgramFolderWritable(const std::filesystem::path& dir, std::FILE* log = stderr);

}  // namespace veltor::app
