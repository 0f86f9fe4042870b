#pragma once

#include "cli/json_writer.h"
#include "linker/backends/port_doctor.h"

namespace veltor::cli {

// `linker doctor --json`: {"answered", "steps": [{"step", "ok", "text"}], "linker": null or
// {"device", "port", "mode", "microsPerAccess", "flashSeconds16M", "dumpSeconds16M"}}.
void WriteDoctorJson(JsonWriter& j, const linker::backends::DoctorReport& report);

}  // namespace veltor::cli
