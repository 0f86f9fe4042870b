#pragma once

#include <string>
#include <vector>

#include "cli/cli_session.h"

namespace veltor::cli {

using Arguments = std::vector<std::string>;

struct CommandInfo {
  const char* name;
  const char* synopsis;
  int (*run)(CliSession&, const Arguments&);
};

int RunHeaderCommand(CliSession& session, const Arguments& files);
int RunStripCommand(CliSession& session, const Arguments& files);

}  // namespace veltor::cli
