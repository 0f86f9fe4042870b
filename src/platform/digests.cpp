/*
 * Turns bytes into CRC32, MD5 and SHA-1 values, and a ROM file into a dump report built on them.
 * CRC32 comes straight from zlib, while the other two go through function pointers that LoadCrypto
 * fetches from libcrypto once and shares for the rest of the run. An unreadable file is answered
 * through `error`, but a libcrypto that cannot be loaded is thrown as std::runtime_error.
 */
#include "platform/digests.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/errors.h"
#include "base/text_file.h"

namespace veltor::platform {

namespace {

// High half first and two digits for each byte, zeros kept: 0xA7 gives "a7", 0x05 gives "05".
std::string HexOf(const unsigned char* bytes, unsigned int n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(n * 2);
  for (unsigned int i = 0; i < n; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// libcrypto is loaded the first time a digest is asked for, not linked: its thousands of
// relocations would otherwise be paid at every start of every command, and only verify, dump and
// the SRAM backups compute digests.
struct Crypto {
  decltype(&EVP_Digest) digest = nullptr;
  decltype(&EVP_md5) md5 = nullptr;
  decltype(&EVP_sha1) sha1 = nullptr;
};

const Crypto& LoadCrypto() {
  // Initialised once, even with several threads. A failed load stays behind as null pointers, so
  // later calls throw again without another dlopen. The handle is not closed, because the pointers
  // lead into the library.
  static const Crypto crypto = [] {
    Crypto c;
    void* lib = dlopen(VELTOR_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return c;
    c.digest = reinterpret_cast<decltype(&EVP_Digest)>(dlsym(lib, "EVP_Digest"));
    c.md5 = reinterpret_cast<decltype(&EVP_md5)>(dlsym(lib, "EVP_md5"));
    c.sha1 = reinterpret_cast<decltype(&EVP_sha1)>(dlsym(lib, "EVP_sha1"));
    return c;
  }();
  if (crypto.digest == nullptr || crypto.md5 == nullptr || crypto.sha1 == nullptr) {
    throw std::runtime_error(std::string("MD5 and SHA-1 need libcrypto (") +
                             VELTOR_LIBCRYPTO_SONAME + "), which cannot be loaded");
  }
  return crypto;
}

std::string Digest(const EVP_MD* md, std::span<const std::uint8_t> bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (LoadCrypto().digest(bytes.data(), bytes.size(), out, &n, md, nullptr) != 1) {
    throw std::runtime_error("libcrypto could not compute a digest");
  }
  // EVP_Digest has set `n` to the digest's length: 16 bytes for MD5 and 20 for SHA-1, so 32 or 40
  // digits.
  return HexOf(out, n);
}

}  // namespace

dumper::FileDigests ComputeFileDigests(std::span<const std::uint8_t> bytes) {
  dumper::FileDigests d;
  // zlib takes a uInt length: a large buffer goes in slices.
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t at = 0; at < bytes.size();) {
    // Each slice carries on from the CRC so far, which gives the same value as a single pass: 2.5
    // GiB goes in as 1, 1 and 0.5 GiB.
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1u << 30);
    crc = crc32(crc, bytes.data() + at, static_cast<uInt>(n));
    at += n;
  }
  d.crc32 = static_cast<std::uint32_t>(crc);
  d.md5 = Digest(LoadCrypto().md5(), bytes);
  d.sha1 = Digest(LoadCrypto().sha1(), bytes);
  return d;
}

std::optional<dumper::DumpReport> ReportOnImageFile(const std::filesystem::path& file,
                                                    const catalogue::TitleDatabase& titles,
                                                    std::string& error) {
  std::string bytes;
  try {
    bytes = base::ReadFileBytes(file, base::file_limit::kRomImage);
  } catch (const base::FileError& e) {
    error = e.what();
    return std::nullopt;
  }
  const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size());
  return dumper::MakeDumpReport(image, ComputeFileDigests(image), titles);
}

}  // namespace veltor::platform
