#pragma once

namespace veltor::shell {
class AppSession;
}
namespace veltor::base {
class ActivityLog;
}

namespace veltor::app {

// registerVXL at start: .vxl files open with this program from the file manager. Nothing is
// written beside an installed package's own association; otherwise the program's icon is written
// beside its data and the user's association names it. A failure is a debug line, no more.
void RegisterListFiles(const shell::AppSession& session, base::ActivityLog& log);

}  // namespace veltor::app
