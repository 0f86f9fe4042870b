/*
 * Checks that a folder can be written and, if not, reports why in an error box and on an optional
 * stream. An empty string from DirWriteProblem means success; any other text becomes the reason in
 * the message.
 */
#include "app/program_folder.h"

#include "app/common/dialogs.h"
#include "base/display_text.h"
#include "base/program_dir.h"

namespace veltor::app {

QString UnwritableProgramFolderText(const std::filesystem::path& dir, const std::string& reason) {
  // Both values go in through a single arg call, so a "%2" within the folder's name is kept as it
  // is.
  return QStringLiteral(
             "ERROR: VELTOR cannot write to its program folder \"%1\" (%2). It keeps its "
             "settings, its lock, the log, the catalogue cache, the kept list and the backups "
             "there, so it needs to create and replace files in that folder: make the folder "
             "writable for this user, or start VELTOR with --home DIR naming a folder of your "
             "own.")
      .arg(QString::fromStdString(base::DisplayText(base::ProgramDirText(dir))),
           QString::fromStdString(reason));
}

bool CheckProgramFolderWritable(const std::filesystem::path& dir, std::FILE* log) {
  const std::string problem = base::DirWriteProblem(dir);
  if (problem.empty()) return true;
  const QString text = UnwritableProgramFolderText(dir, problem);
  if (log != nullptr) std::fprintf(log, "veltor: %s\n", text.toUtf8().constData());
  CurrentDialogs().Error(nullptr, text);
  return false;
}

}  // namespace veltor::app
