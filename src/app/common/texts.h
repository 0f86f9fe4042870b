#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

class QCoreApplication;

namespace veltor::app {

// A caption, label, hint or menu text of the windows: written in Japanese, the program's own
// language, and shown in the language chosen at start (the English of translations/veltor_en.ts
// when that is installed). Every text a user reads in a window goes through here.
QString T(const char* japanese);

// The texts' language for this run: "ja" (the default, nothing to load) or "en", whose
// translation is looked for as veltor_en.qm in `dataDirs` in turn. Qt's own dialogs follow (its
// qtbase_ja for Japanese). Answers whether our texts' language is in place (always for "ja").
bool InstallLanguage(const std::string& language,
                     const std::vector<std::filesystem::path>& dataDirs);

}  // namespace veltor::app
