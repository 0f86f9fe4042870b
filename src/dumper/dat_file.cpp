#include "dumper/dat_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/errors.h"
#include "base/text_file.h"

namespace veltor::dumper {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::uint32_t> HexCrc(std::string_view v) {
  if (v.empty() || v.size() > 8) return std::nullopt;
  std::uint32_t crc = 0;
  for (char c : v) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    crc = (crc << 4) | static_cast<std::uint32_t>(d);
  }
  return crc;
}

std::optional<std::uint64_t> DecimalSize(std::string_view v) {
  if (v.empty() || v.size() > 15) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

bool HexSha1(std::string_view v, std::array<std::uint8_t, 20>& out) {
  if (v.size() != 40) return false;
  for (std::size_t k = 0; k < 20; ++k) {
    const int hi = HexDigit(v[2 * k]);
    const int lo = HexDigit(v[2 * k + 1]);
    if (hi < 0 || lo < 0) return false;
    out[k] = static_cast<std::uint8_t>((hi << 4) | lo);
  }
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t LineOf(std::string_view text, std::size_t at) {
  return 1 + static_cast<std::size_t>(
                 std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

std::string DecodeXmlText(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const std::size_t semi = raw.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) {
      out += raw[i];
      continue;
    }
    const std::string_view entity = raw.substr(i + 1, semi - i - 1);
    std::uint32_t cp = 0;
    if (entity == "amp") {
      cp = '&';
    } else if (entity == "lt") {
      cp = '<';
    } else if (entity == "gt") {
      cp = '>';
    } else if (entity == "quot") {
      cp = '"';
    } else if (entity == "apos") {
      cp = '\'';
    } else if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      for (char c : entity.substr(hex ? 2 : 1)) {
        const int d = HexDigit(c);
        if (d < 0 || (!hex && d > 9)) {
          cp = 0;
          break;
        }
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        if (cp > 0x10FFFF) break;
      }
    }
    if (cp == 0 || cp > 0x10FFFF) {
      out += raw[i];
      continue;
    }
    // As UTF-8, the encoding the XML files are written in.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    i = semi;
  }
  return out;
}

struct Parsed {
  std::vector<DatRom> roms;
  std::string name;
  std::string why;
};

// One pass over the XML: every tag is closed and nested properly, and the game and rom
// elements' attributes are read. The rest of XML's rules (names, entities, encodings) are not
// judged: a DAT is never written back, only looked in.
class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : t_(text) {}

  bool Read(Parsed& out) {
    std::size_t p = 0;
    if (t_.starts_with("\xEF\xBB\xBF")) p = 3;
    std::vector<std::string_view> open;
    std::uint32_t gameAt = 0;
    std::uint32_t gameLength = 0;
    bool sawRoot = false;
    bool inHeader = false;
    const char* const base = t_.data();
    const std::size_t n = t_.size();
    for (;;) {
      const void* lt = p < n ? std::memchr(base + p, '<', n - p) : nullptr;
      if (lt == nullptr) break;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lt) - base);
      p = at + 1;
      if (p >= n) return Fail(out, at, "the file ends inside a tag");
      const char first = t_[p];
      if (first == '?' || first == '!') {
        std::string_view close = ">";
        if (first == '?') close = "?>";
        if (t_.substr(p).starts_with("!--")) close = "-->";
        if (t_.substr(p).starts_with("![CDATA[")) close = "]]>";
        const std::size_t end = t_.find(close, p);
        if (end == std::string_view::npos) return Fail(out, at, "the file ends inside a tag");
        p = end + close.size();
        continue;
      }
      const bool closing = first == '/';
      std::size_t nameAt = closing ? p + 1 : p;
      std::size_t i = nameAt;
      while (i < n && !IsSpace(t_[i]) && t_[i] != '>' && t_[i] != '/' && t_[i] != '<') ++i;
      const std::string_view name = t_.substr(nameAt, i - nameAt);
      if (name.empty()) return Fail(out, at, "a '<' without an element name");
      const std::size_t attrsAt = i;
      // The text ends in a zero byte (the reader's own), so the search for the next byte that
      // matters runs over whole blocks; a zero inside the file is no XML.
      while (i < n) {
        i += std::strcspn(base + i, "\"'<>");
        if (i >= n) break;
        const char c = base[i];
        if (c == '\0') return Fail(out, i, "a zero byte");
        if (c == '"' || c == '\'') {
          const void* q = std::memchr(base + i + 1, c, n - i - 1);
          if (q == nullptr) return Fail(out, at, "the file ends inside a tag");
          i = static_cast<std::size_t>(static_cast<const char*>(q) - base) + 1;
          continue;
        }
        if (c == '>') break;
        return Fail(out, at, "a tag is not closed");
      }
      if (i >= n) return Fail(out, at, "the file ends inside a tag");
      const bool selfClosing = !closing && base[i - 1] == '/';
      const std::string_view attrs = t_.substr(attrsAt, i - attrsAt - (selfClosing ? 1 : 0));
      p = i + 1;
      if (closing) {
        if (open.empty() || open.back() != name) {
          return Fail(
              out, at,
              "</" + std::string(name) + "> closes " +
                  (open.empty() ? std::string("nothing") : "<" + std::string(open.back()) + ">"));
        }
        open.pop_back();
        if (name == "header") inHeader = false;
        continue;
      }
      if (open.empty()) {
        if (sawRoot) return Fail(out, at, "a second root element");
        sawRoot = true;
      }
      if (name == "rom") {
        DatRom rom;
        bool hasCrc = false;
        bool good = ForEachAttribute(attrs, [&](std::string_view key, std::string_view value) {
          if (key == "crc") {
            const auto crc = HexCrc(value);
            hasCrc = crc.has_value();
            rom.crc = crc.value_or(0);
          } else if (key == "size") {
            const auto size = DecimalSize(value);
            rom.hasSize = size.has_value();
            rom.size = size.value_or(0);
          } else if (key == "sha1" && value.size() == 40) {
            rom.sha1At = static_cast<std::uint32_t>(value.data() - base);
          }
        });
        if (!good) return Fail(out, at, "a malformed attribute");
        // An entry without a CRC32 is a ROM nobody has dumped: nothing to compare with.
        if (hasCrc) {
          rom.gameAt = gameAt;
          rom.gameLength = gameLength;
          out.roms.push_back(rom);
        }
      } else if (name == "game" || name == "machine" || name == "software") {
        gameAt = 0;
        gameLength = 0;
        const bool good = ForEachAttribute(attrs, [&](std::string_view key, std::string_view v) {
          if (key == "name") {
            gameAt = static_cast<std::uint32_t>(v.data() - base);
            gameLength = static_cast<std::uint32_t>(v.size());
          }
        });
        if (!good) return Fail(out, at, "a malformed attribute");
      } else if (name == "header") {
        inHeader = true;
      } else if (name == "name" && inHeader && !selfClosing && out.name.empty()) {
        const std::size_t end = t_.find('<', p);
        if (end != std::string_view::npos) out.name = DecodeXmlText(t_.substr(p, end - p));
      }
      if (!selfClosing) open.push_back(name);
    }
    if (!open.empty()) {
      return Fail(out, n, "the file ends inside <" + std::string(open.back()) + ">");
    }
    if (!sawRoot) return Fail(out, n, "it holds no XML element");
    return true;
  }

 private:
  template <typename Fn>
  static bool ForEachAttribute(std::string_view a, Fn&& fn) {
    std::size_t i = 0;
    for (;;) {
      while (i < a.size() && IsSpace(a[i])) ++i;
      if (i >= a.size()) return true;
      const std::size_t keyAt = i;
      while (i < a.size() && a[i] != '=' && !IsSpace(a[i])) ++i;
      const std::string_view key = a.substr(keyAt, i - keyAt);
      while (i < a.size() && IsSpace(a[i])) ++i;
      if (i >= a.size() || a[i] != '=' || key.empty()) return false;
      ++i;
      while (i < a.size() && IsSpace(a[i])) ++i;
      if (i >= a.size() || (a[i] != '"' && a[i] != '\'')) return false;
      const char quote = a[i++];
      const std::size_t end = a.find(quote, i);
      if (end == std::string_view::npos) return false;
      fn(key, a.substr(i, end - i));
      i = end + 1;
    }
  }

  bool Fail(Parsed& out, std::size_t at, const std::string& why) const {
    out.why =
        "bad XML: " + why + " (line " + std::to_string(LineOf(t_, std::min(at, t_.size()))) + ")";
    return false;
  }

  std::string_view t_;
};

// The clrmamepro text: blocks of `word ( key value ... )`, values quoted or bare, roms as
// nested `rom ( ... )` blocks.
class CmpReader {
 public:
  explicit CmpReader(std::string_view text) : t_(text) {}

  bool Read(Parsed& out) {
    for (;;) {
      Token word = Next();
      if (word.kind == Token::kEnd) return true;
      if (word.kind == Token::kError) return Fail(out, word.at, word.text);
      if (word.kind != Token::kWord) return Fail(out, word.at, "a block without a name");
      if (Next().kind != Token::kOpen) {
        return Fail(out, word.at, "no '(' after " + std::string(word.text));
      }
      const bool header = word.text == "clrmamepro";
      const bool game = word.text == "game" || word.text == "machine" || word.text == "resource";
      std::uint32_t gameAt = 0;
      std::uint32_t gameLength = 0;
      for (;;) {
        Token key = Next();
        if (key.kind == Token::kClose) break;
        if (key.kind == Token::kEnd) return Fail(out, word.at, "its brackets do not close");
        if (key.kind == Token::kError) return Fail(out, key.at, key.text);
        if (key.kind == Token::kOpen) return Fail(out, key.at, "a '(' without a name");
        Token value = Next();
        if (value.kind == Token::kEnd) return Fail(out, word.at, "its brackets do not close");
        if (value.kind == Token::kError) return Fail(out, value.at, value.text);
        if (value.kind == Token::kClose) return Fail(out, value.at, "a name without a value");
        if (value.kind == Token::kOpen) {
          if (game && key.text == "rom") {
            if (!ReadRom(out, gameAt, gameLength)) return false;
          } else if (!SkipBlock(out, key.at)) {
            return false;
          }
          continue;
        }
        if (key.text == "name") {
          if (header && out.name.empty()) out.name = std::string(value.text);
          if (game) {
            gameAt = static_cast<std::uint32_t>(value.text.data() - t_.data());
            gameLength = static_cast<std::uint32_t>(value.text.size());
          }
        }
      }
    }
  }

 private:
  struct Token {
    enum Kind : std::uint8_t { kWord, kOpen, kClose, kEnd, kError } kind;
    std::string_view text;
    std::size_t at;
  };

  Token Next() {
    while (p_ < t_.size() && IsSpace(t_[p_])) ++p_;
    if (p_ >= t_.size()) return {Token::kEnd, {}, p_};
    const std::size_t at = p_;
    const char c = t_[p_];
    if (c == '(') {
      ++p_;
      return {Token::kOpen, {}, at};
    }
    if (c == ')') {
      ++p_;
      return {Token::kClose, {}, at};
    }
    if (c == '"') {
      const std::size_t end = t_.find('"', p_ + 1);
      if (end == std::string_view::npos)
        return {Token::kError, "a text without its closing quote", at};
      p_ = end + 1;
      return {Token::kWord, t_.substr(at + 1, end - at - 1), at};
    }
    while (p_ < t_.size() && !IsSpace(t_[p_]) && t_[p_] != '(' && t_[p_] != ')') ++p_;
    return {Token::kWord, t_.substr(at, p_ - at), at};
  }

  bool ReadRom(Parsed& out, std::uint32_t gameAt, std::uint32_t gameLength) {
    DatRom rom;
    bool hasCrc = false;
    const std::size_t at = p_;
    for (;;) {
      Token key = Next();
      if (key.kind == Token::kClose) break;
      if (key.kind == Token::kEnd) return Fail(out, at, "its brackets do not close");
      if (key.kind != Token::kWord) return Fail(out, key.at, "a rom entry of the wrong shape");
      Token value = Next();
      if (value.kind != Token::kWord) return Fail(out, key.at, "a rom entry of the wrong shape");
      if (key.text == "crc") {
        const auto crc = HexCrc(value.text);
        hasCrc = crc.has_value();
        rom.crc = crc.value_or(0);
      } else if (key.text == "size") {
        const auto size = DecimalSize(value.text);
        rom.hasSize = size.has_value();
        rom.size = size.value_or(0);
      } else if (key.text == "sha1" && value.text.size() == 40) {
        rom.sha1At = static_cast<std::uint32_t>(value.text.data() - t_.data());
      }
    }
    if (hasCrc) {
      rom.gameAt = gameAt;
      rom.gameLength = gameLength;
      out.roms.push_back(rom);
    }
    return true;
  }

  bool SkipBlock(Parsed& out, std::size_t at) {
    int depth = 1;
    while (depth > 0) {
      const Token k = Next();
      if (k.kind == Token::kEnd) return Fail(out, at, "its brackets do not close");
      if (k.kind == Token::kError) return Fail(out, k.at, k.text);
      if (k.kind == Token::kOpen) ++depth;
      if (k.kind == Token::kClose) --depth;
    }
    return true;
  }

  bool Fail(Parsed& out, std::size_t at, std::string_view why) const {
    out.why = "not a clrmamepro DAT: " + std::string(why) + " (line " +
              std::to_string(LineOf(t_, std::min(at, t_.size()))) + ")";
    return false;
  }

  std::string_view t_;
  std::size_t p_ = 0;
};

}  // namespace

std::optional<DatFile> DatFile::Load(const std::filesystem::path& file, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = std::filesystem::exists(file, ec) ? "not a regular file" : "no such file";
    return std::nullopt;
  }
  const std::uint64_t size = std::filesystem::file_size(file, ec);
  if (!ec && size > kDatFileLimit) {
    why = "larger than 256 MiB";
    return std::nullopt;
  }
  // Into memory that is not cleared first (the read fills it), with one zero byte after it.
  std::FILE* f = std::fopen(file.string().c_str(), "rb");
  if (f == nullptr) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  auto text = std::make_unique_for_overwrite<char[]>(size + 1);
  const std::size_t got = std::fread(text.get(), 1, size, f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    why = "it cannot be read";
    return std::nullopt;
  }
  text[got] = '\0';
  return ParseOwned(std::move(text), got, file.stem().string(), why);
}

std::optional<DatFile> DatFile::Parse(std::string_view text, std::string fallbackName,
                                      std::string& why) {
  auto copy = std::make_unique_for_overwrite<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  return ParseOwned(std::move(copy), text.size(), std::move(fallbackName), why);
}

std::optional<DatFile> DatFile::ParseOwned(std::unique_ptr<char[]> text, std::size_t size,
                                           std::string fallbackName, std::string& why) {
  DatFile dat;
  dat.text_ = std::move(text);
  dat.textSize_ = size;
  const std::string_view t = dat.Text();
  std::size_t first = t.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (first < t.size() && IsSpace(t[first])) ++first;
  dat.xml_ = first < t.size() && t[first] == '<';
  Parsed parsed;
  const bool read = dat.xml_ ? XmlReader(t).Read(parsed) : CmpReader(t).Read(parsed);
  if (!read) {
    why = parsed.why;
    return std::nullopt;
  }
  if (parsed.roms.empty()) {
    why = "not a DAT: it holds no ROM entries";
    return std::nullopt;
  }
  dat.roms_ = std::move(parsed.roms);
  dat.name_ = parsed.name.empty() ? std::move(fallbackName) : std::move(parsed.name);
  return dat;
}

std::string DatFile::GameName(const DatRom& rom) const {
  const std::string_view raw = Text().substr(rom.gameAt, rom.gameLength);
  return xml_ ? DecodeXmlText(raw) : std::string(raw);
}

DatCheck DatFile::Check(std::uint32_t crc, std::uint64_t size, std::string_view sha1Hex) const {
  DatCheck c;
  c.datName = name_;
  std::array<std::uint8_t, 20> sha1{};
  const bool haveSha1 = HexSha1(sha1Hex, sha1);
  const DatRom* crcOnly = nullptr;
  // Answers whether the entry decides the check (a full match).
  auto look = [&](const DatRom& rom) {
    std::array<std::uint8_t, 20> entrySha1{};
    const bool entryHasSha1 = rom.sha1At != 0 && HexSha1(Text().substr(rom.sha1At, 40), entrySha1);
    const bool sizeOk = !rom.hasSize || rom.size == size;
    const bool sha1Ok = !entryHasSha1 || !haveSha1 || entrySha1 == sha1;
    if (sizeOk && sha1Ok) {
      c.kind = DatCheck::Kind::kMatch;
      c.game = GameName(rom);
      return true;
    }
    if (crcOnly == nullptr) {
      crcOnly = &rom;
      c.mismatch = sizeOk ? "SHA-1" : "size";
    }
    return false;
  };
  constexpr std::size_t kWalks = 8;
  if (++checks_ <= kWalks) {
    for (const DatRom& rom : roms_) {
      if (rom.crc == crc && look(rom)) return c;
    }
  } else {
    if (byCrc_.empty()) {
      byCrc_.reserve(roms_.size());
      for (std::size_t k = 0; k < roms_.size(); ++k) {
        byCrc_.push_back(std::uint64_t{roms_[k].crc} << 32 | k);
      }
      std::sort(byCrc_.begin(), byCrc_.end());  // the entry's place keeps file order
    }
    for (auto it = std::lower_bound(byCrc_.begin(), byCrc_.end(), std::uint64_t{crc} << 32);
         it != byCrc_.end() && (*it >> 32) == crc; ++it) {
      if (look(roms_[static_cast<std::size_t>(*it & 0xFFFFFFFFu)])) return c;
    }
  }
  if (crcOnly != nullptr) {
    c.kind = DatCheck::Kind::kCrcOnly;
    c.game = GameName(*crcOnly);
  }
  return c;
}

std::vector<DatFile> LoadDatFiles(const std::vector<std::string>& files, base::ActivityLog* log) {
  std::vector<DatFile> dats;
  for (const std::string& file : files) {
    if (file.empty()) continue;
    std::string why;
    std::optional<DatFile> dat = DatFile::Load(file, why);
    if (dat) {
      dats.push_back(std::move(*dat));
    } else if (log != nullptr) {
      log->LogActivity("WARNING: DAT file " + file + " refused: " + why + ".");
    }
  }
  return dats;
}

std::string DatCheckLine(const DatCheck& check) {
  switch (check.kind) {
    case DatCheck::Kind::kMatch:
      return "DAT: \"" + check.game + "\" in " + check.datName;
    case DatCheck::Kind::kCrcOnly:
      return "WARNING: DAT: the CRC32 matches \"" + check.game + "\" in " + check.datName +
             ", but not its " + check.mismatch;
    case DatCheck::Kind::kNotListed:
      break;
  }
  return "DAT: not in " + check.datName;
}

std::vector<DatCheck> CheckAgainstDats(const std::vector<DatFile>& dats, std::uint32_t crc,
                                       std::uint64_t size, std::string_view sha1Hex) {
  std::vector<DatCheck> checks;
  checks.reserve(dats.size());
  for (const DatFile& dat : dats) checks.push_back(dat.Check(crc, size, sha1Hex));
  return checks;
}

std::vector<std::string> SplitDatFilesSetting(std::string_view value) {
  std::vector<std::string> files;
  for (const std::string& line : base::SplitTextLines(value)) {
    if (!line.empty()) files.push_back(line);
  }
  return files;
}

std::string JoinDatFilesSetting(const std::vector<std::string>& files) {
  std::string value;
  for (const std::string& f : files) {
    if (f.empty()) continue;
    if (!value.empty()) value += '\n';
    value += base::OneLine(f);
  }
  return value;
}

}  // namespace veltor::dumper
