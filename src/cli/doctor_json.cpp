/*
 * Turns a port diagnosis into one JSON object. The steps are written whatever the outcome, while
 * the linker's details appear only when it answered. Otherwise that key holds null instead of
 * being left out, so a reader can rely on finding it.
 */
#include "cli/doctor_json.h"

#include "rom/hex.h"

namespace veltor::cli {

void WriteDoctorJson(JsonWriter& j, const linker::backends::DoctorReport& report) {
  j.BeginObject().Field("answered", report.answered);
  j.Key("steps").BeginArray();
  for (const auto& s : report.steps) {
    j.BeginObject().Field("step", s.step).Field("ok", s.ok).Field("text", s.text).EndObject();
  }
  j.EndArray();
  j.Key("linker");
  if (!report.answered) {
    j.Null();
  } else {
    std::string port(1, '$');  // piece by piece: g++ 12 misreads "literal" + std::string at -O3
    port += rom::WordToHex(report.base);
    j.BeginObject()
        .Field("device", report.device)
        .Field("port", port)
        .Field("mode", report.mode == linker::PortMode::kEpp ? "EPP" : "SPP");
    j.Key("microsPerAccess").Number(report.microsPerAccess);
    j.Key("flashSeconds16M").Number(report.flashSeconds16M);
    j.Key("dumpSeconds16M").Number(report.dumpSeconds16M);
    j.EndObject();
  }
  j.EndObject();
}

}  // namespace veltor::cli
