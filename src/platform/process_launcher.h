#pragma once

#include "emulator/emulator_launch.h"

namespace veltor::platform {

// posix_spawn with the argument vector as given; the child is not waited for.
class SpawnLauncher final : public emulator::ProgramLauncher {
 public:
  void Start(const std::vector<std::string>& arguments) override;
  std::string LastStartError() const override { return lastError_; }

 private:
  std::string lastError_;
};

}  // namespace veltor::platform
