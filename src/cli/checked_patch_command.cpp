// veltor-cli patch apply|info: IPS, BPS and UPS patches, told apart by their first bytes.
#include <cstdio>
#include <string>

#include "base/display_text.h"
#include "base/text_file.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "dumper/dump_report.h"
#include "patches/checked_patch.h"
#include "patches/ips.h"

namespace veltor::cli {

namespace {

// Adds its fields to an object the caller has already opened and must close afterwards. Both
// subcommands use it, so their JSON shares the same field names; IPS patches have no such data and
// never come here.
void InfoFields(JsonWriter& j, const patches::CheckedPatchInfo& info) {
  j.Field("sourceSize", static_cast<std::int64_t>(info.sourceSize));
  j.Field("sourceCrc32", dumper::Crc32Text(info.sourceCrc));
  j.Field("targetSize", static_cast<std::int64_t>(info.targetSize));
  j.Field("targetCrc32", dumper::Crc32Text(info.targetCrc));
  j.Field("patchCrc32", dumper::Crc32Text(info.patchCrc));
  j.Field("metadata", info.metadata);
}

int ApplyPatch(CliSession& session, const Arguments& args) {
  if (args.size() != 3) return UsageError("usage: patch apply ROM PATCH OUT");
  return session.Guarded([&] {
    const patches::PatchToCopyResult r =
        patches::ApplyPatchToCopy(args[0], args[1], args[2], &session.Log());
    // A refused patch arrives as a result with `written` false. It is reported on stderr in JSON
    // mode too, so stdout stays empty.
    if (!r.written) {
      std::fprintf(stderr, "ERROR: %s\n", base::DisplayText(r.error).c_str());
      return kExitFailed;
    }
    // Copied into a string because printf's %s needs terminated text.
    const std::string kind(patches::PatchFormatName(r.format));
    if (session.Json()) {
      JsonWriter j;
      j.BeginObject().Field("kind", kind).Field("out", args[2]);
      j.Field("outSize", static_cast<std::int64_t>(r.outSize));
      // For IPS the object ends after outSize.
      if (r.format != patches::PatchFormat::kIps) InfoFields(j, r.info);
      j.EndObject();
      CliSession::PrintJson(j.Text());
    } else {
      std::printf("%s patch applied: %s, %llu bytes\n", kind.c_str(),
                  base::DisplayText(args[2]).c_str(), static_cast<unsigned long long>(r.outSize));
    }
    return kExitOk;
  });
}

int PatchInfo(CliSession& session, const Arguments& args) {
  if (args.size() != 1) return UsageError("usage: patch info PATCH");
  return session.Guarded([&] {
    const patches::PatchFormat format = patches::PatchFormatOfFile(args[0]);
    // The format is settled before the whole file is loaded, so an unknown one stops here and the
    // code below has just two cases: IPS, or BPS and UPS together.
    if (format == patches::PatchFormat::kUnknown) {
      std::fprintf(stderr, "ERROR: %s is no IPS, BPS or UPS patch (%s).\n",
                   base::DisplayText(args[0]).c_str(), WhyNotReadable(args[0]).c_str());
      return kExitFailed;
    }
    // One size limit serves all three formats: changing the IPS limit also changes which BPS and
    // UPS files can be inspected here.
    const base::FileBuffer bytes = base::ReadFileBuffer(args[0], base::file_limit::kIpsPatch);
    JsonWriter j;
    j.BeginObject().Field("kind", patches::PatchFormatName(format));
    // The patch is run over an empty source just to learn highestOffset. This branch must return
    // by itself, since the code below expects the sizes and checksums of a BPS or UPS patch.
    if (format == patches::PatchFormat::kIps) {
      // IPS names neither its source nor its result: how far it writes is all there is to say.
      const patches::IpsResult r =
          patches::ApplyIpsBytes({}, bytes.View(), args[0], patches::kIpsScanSize, true, nullptr);
      j.Field("highestOffset", r.highestOffset);
      j.EndObject();
      if (session.Json()) {
        CliSession::PrintJson(j.Text());
      } else {
        std::printf("kind IPS\nhighest offset %lld\n", static_cast<long long>(r.highestOffset));
      }
      return kExitOk;
    }
    std::string damage;
    const auto info = patches::ReadCheckedPatchInfo(bytes.View(), damage);
    // With no info, `damage` supplies the reason. The object begun in `j` is dropped unprinted, so
    // no partial JSON gets out.
    if (!info) {
      std::fprintf(stderr, "ERROR: %s is damaged (%s).\n", base::DisplayText(args[0]).c_str(),
                   damage.c_str());
      return kExitFailed;
    }
    InfoFields(j, *info);
    j.EndObject();
    if (session.Json()) {
      CliSession::PrintJson(j.Text());
    } else {
      std::printf("kind %s\nsource %llu bytes, CRC32 %s\ntarget %llu bytes, CRC32 %s\n",
                  std::string(patches::PatchFormatName(format)).c_str(),
                  static_cast<unsigned long long>(info->sourceSize),
                  dumper::Crc32Text(info->sourceCrc).c_str(),
                  static_cast<unsigned long long>(info->targetSize),
                  dumper::Crc32Text(info->targetCrc).c_str());
      // Plain output leaves the line out when there is no metadata, whereas the JSON has the field
      // even when it is empty.
      if (!info->metadata.empty()) {
        std::printf("metadata %s\n", base::DisplayText(info->metadata).c_str());
      }
    }
    return kExitOk;
  });
}

}  // namespace

int RunPatchCommand(CliSession& session, const Arguments& args) {
  // The emptiness test must come before args[0] is read. The subcommand word is then cut off, so
  // {"apply", ROM, PATCH, OUT} reaches ApplyPatch as the three arguments it checks for; no word,
  // or an unknown one, falls through to the usage text.
  if (!args.empty() && args[0] == "apply") {
    return ApplyPatch(session, Arguments(args.begin() + 1, args.end()));
  }
  if (!args.empty() && args[0] == "info") {
    return PatchInfo(session, Arguments(args.begin() + 1, args.end()));
  }
  return UsageError("usage: patch apply ROM PATCH OUT | patch info PATCH");
}

}  // namespace veltor::cli
