// veltor-cli gg decode|apply and ips apply|scan: Game Genie codes and IPS files on image files.
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "patches/game_genie.h"
#include "patches/ips.h"

namespace veltor::cli {

namespace {

// The span points into the string's own storage, so it holds only while `s` is alive and not
// resized or reassigned.
std::span<std::uint8_t> Bytes(std::string& s) {
  return {reinterpret_cast<std::uint8_t*>(s.data()), s.size()};
}

// A bad code doesn't stop the loop: each one gets its own line or JSON object, and a single
// invalid code is enough to make the exit code kExitFailed.
int DecodeCodes(CliSession& session, const Arguments& codes) {
  bool allValid = true;
  JsonWriter j;
  j.BeginArray();
  for (const std::string& code : codes) {
    const patches::GameGenieCode d = patches::DecodeGameGenieCode(code);
    allValid = allValid && d.error == patches::gg_error::kValid;
    if (session.Json()) {
      j.BeginObject()
          .Field("code", code)
          .Field("error", std::int64_t{d.error})
          .Field("hasCompare", d.hasCompare)
          .Field("address", std::int64_t{d.address})
          .Field("newValue", std::int64_t{d.newValue})
          .Field("compare", std::int64_t{d.compare})
          .EndObject();
    } else if (d.error != patches::gg_error::kValid) {
      // The error is tested before hasCompare, so an address and value are printed as text only
      // for a code that decoded as valid. The JSON object carries all the fields either way, next
      // to its error number.
      std::printf("%s: not valid (error %d)\n", code.c_str(), d.error);
    } else if (d.hasCompare) {
      std::printf("%s: address 0x%04X, new value 0x%02X, compare 0x%02X\n", code.c_str(), d.address,
                  d.newValue, d.compare);
    } else {
      std::printf("%s: address 0x%04X, new value 0x%02X\n", code.c_str(), d.address, d.newValue);
    }
  }
  // Without --json the array is opened and closed but stays empty, and it is not printed.
  j.EndArray();
  if (session.Json()) CliSession::PrintJson(j.Text());
  return allValid ? kExitOk : kExitFailed;
}

int ApplyCodes(CliSession& session, const Arguments& args) {
  if (args.size() < 3) return UsageError("usage: gg apply ROM OUT CODE...");
  // Every code is checked first, so a typo never leaves a half-patched copy behind.
  for (std::size_t i = 2; i < args.size(); ++i) {
    // Zero means the code is valid; any other value enters the branch and is shown as the error
    // number.
    if (const auto error = patches::CheckGameGenieCode(args[i])) {
      std::fprintf(stderr, "ERROR: %s is not a valid GameGenie-code (error %d).\n", args[i].c_str(),
                   error);
      return kExitFailed;
    }
  }
  return session.Guarded([&] {
    std::string image = base::ReadFileBytes(args[0], base::file_limit::kRomImage);
    // The codes change one image in memory in command-line order, so a later code works on the
    // bytes that earlier ones left.
    for (std::size_t i = 2; i < args.size(); ++i) {
      patches::ApplyGameGenieCode(Bytes(image), args[i], image.size());
    }
    // OUT is written once, after the last code; an exception before this point leaves it
    // untouched.
    base::WriteFileAtomically(args[1], image);
    if (session.Json()) {
      JsonWriter j;
      // The count leaves out ROM and OUT: `ROM OUT A B` has four arguments and reports 2 codes.
      j.BeginObject()
          .Field("out", args[1])
          .Field("codes", static_cast<std::int64_t>(args.size() - 2))
          .EndObject();
      CliSession::PrintJson(j.Text());
    }
    return kExitOk;
  });
}

// The patch result is checked before anything is reported, so sizes and offsets are printed only
// when the patch was read.
int ApplyIps(CliSession& session, const Arguments& args) {
  if (args.size() != 3) return UsageError("usage: ips apply ROM PATCH OUT");
  return session.Guarded([&] {
    const patches::IpsResult r =
        patches::ApplyIpsToCopy(args[0], args[1], args[2], &session.Log(), session.Files());
    // An unpatched copy is not what was asked for: no OUT, and the command fails.
    if (r.patch != patches::IpsResult::Patch::kRead) {
      std::fprintf(stderr, "ERROR: %s: %s; %s was not written.\n", args[1].c_str(),
                   r.patch == patches::IpsResult::Patch::kMissing
                       ? "no such file (or not a regular file)"
                       : "not an IPS file (it does not start with PATCH)",
                   args[2].c_str());
      return kExitFailed;
    }
    if (session.Json()) {
      JsonWriter j;
      j.BeginObject()
          .Field("newSize", static_cast<std::int64_t>(r.newSize))
          .Field("highestOffset", r.highestOffset)
          .EndObject();
      CliSession::PrintJson(j.Text());
    } else {
      std::printf("new size %zu, highest offset %lld\n", r.newSize,
                  static_cast<long long>(r.highestOffset));
    }
    return kExitOk;
  });
}

int ScanIps(CliSession& session, const Arguments& args) {
  if (args.size() != 1) return UsageError("usage: ips scan PATCH");
  // With the error_code overload a failed query gives false instead of throwing. That matters here
  // because the check runs outside Guarded.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(args[0], ec)) {
    std::fprintf(stderr, "ERROR: IPS-file %s does not exist.\n", args[0].c_str());
    return kExitFailed;
  }
  return session.Guarded([&] {
    // Scanning passes an empty span as the image, so no ROM is needed, and only the highest offset
    // is taken from the result.
    const patches::IpsResult r =
        patches::ApplyIpsFile({}, args[0], patches::kIpsScanSize, true, nullptr);
    if (session.Json()) {
      JsonWriter j;
      j.BeginObject().Field("highestOffset", r.highestOffset).EndObject();
      CliSession::PrintJson(j.Text());
    } else {
      std::printf("highest offset %lld\n", static_cast<long long>(r.highestOffset));
    }
    return kExitOk;
  });
}

}  // namespace

// The subcommand word is cut off before the handler runs, so the handler's args[0] is the first
// operand. `gg decode` without a code falls through to the usage line, while `gg apply` leaves the
// count to ApplyCodes.
int RunGgCommand(CliSession& session, const Arguments& args) {
  if (!args.empty() && args[0] == "decode" && args.size() >= 2) {
    return DecodeCodes(session, Arguments(args.begin() + 1, args.end()));
  }
  if (!args.empty() && args[0] == "apply") {
    return ApplyCodes(session, Arguments(args.begin() + 1, args.end()));
  }
  return UsageError("usage: gg decode CODE... | gg apply ROM OUT CODE...");
}

// Both handlers check their own argument count, so `ips apply` with too few operands gets the
// usage of apply alone; the combined line is for a missing or unknown subcommand.
int RunIpsCommand(CliSession& session, const Arguments& args) {
  if (!args.empty() && args[0] == "apply") {
    return ApplyIps(session, Arguments(args.begin() + 1, args.end()));
  }
  if (!args.empty() && args[0] == "scan") {
    return ScanIps(session, Arguments(args.begin() + 1, args.end()));
  }
  return UsageError("usage: ips apply ROM PATCH OUT | ips scan PATCH");
}

}  // namespace veltor::cli
