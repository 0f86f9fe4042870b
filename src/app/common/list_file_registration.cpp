#include "app/common/list_file_registration.h"

#include <QFile>
#include <filesystem>
#include <string>

#include "app/common/artwork.h"
#include "base/activity_log.h"
#include "platform/list_file_association.h"
#include "shell/app_session.h"

namespace veltor::app {

void RegisterListFiles(const shell::AppSession& session, base::ActivityLog& log) {
  const std::string exe = session.Environment().executablePath;
  if (exe.empty()) return;
  // The installed package already opens .vxl files: nothing of ours is needed beside it.
  if (platform::InstalledAssociationPresent(platform::SystemDataDirs())) return;
  // The icon file beside the program's data, as the association names one.
  const std::filesystem::path icon = session.Environment().programDir / "veltor.svg";
  QFile iconFile(QString::fromStdString(icon.string()));
  if (iconFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    iconFile.write(art::ProgramIconSvg());
  }
  const std::string why =
      platform::RegisterListFileAssociation(platform::UserDataHome(), exe, icon);
  if (!why.empty()) log.LogDebug(why);
}

}  // namespace veltor::app
