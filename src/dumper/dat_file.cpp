/*
 * Reads lists of known ROM dumps, as XML or as bracketed clrmamepro text, and answers which entry
 * a dump's CRC32, size and SHA-1 agree with. Load and Parse pick a reader by the first character
 * that is not white space; the reader fills a DatParts, which FromParts moves into a DatFile. Load
 * feeds XML piece by piece and carries an unfinished construct over into the next piece, while
 * clrmamepro text is read whole. Entries hold offsets into shared texts of names and hashes, so
 * those texts must not change while the entries are in use.
 */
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

// The value 0 to 15, or -1 for anything else, so callers test the sign before they shift the digit
// in.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One to eight digits, a short value counting as if it had leading zeros: "1A" gives 0x1A. Eight
// digits are exactly 32 bits, so the shift loses nothing. An empty or odd value comes back unset,
// and the readers then drop the entry.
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

// The limit of 15 digits keeps the result below 10^15, far inside 64 bits, so the loop needs no
// overflow test. A sign, a space or a hex digit makes the whole value unset.
std::optional<std::uint64_t> DecimalSize(std::string_view v) {
  if (v.empty() || v.size() > 15) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// On false `out` may already hold some leading bytes, so a caller must look at the answer before
// it compares the array.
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

// Counts from 1: with no line break before `at` the answer is 1. `at` must not lie beyond the end
// of `text`.
std::size_t LineOf(std::string_view text, std::size_t at) {
  return 1 + static_cast<std::size_t>(
                 std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// What is not a recognised entity stays as it was written: its '&' is copied and the scan goes on
// with the next character. "A &amp; B &foo;" becomes "A & B &foo;".
std::string DecodeXmlText(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const std::size_t semi = raw.find(';', i);
    // At most nine characters may stand between '&' and ';', so a bare '&' in a name does not pair
    // up with a ';' far behind it.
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
      // &#233; and &#xE9; both give 233. The prefix skipped is "#" or "#x", and the decimal form
      // refuses the digits a to f, which HexDigit would accept.
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      for (char c : entity.substr(hex ? 2 : 1)) {
        const int d = HexDigit(c);
        if (d < 0 || (!hex && d > 9)) {
          cp = 0;
          break;
        }
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        // Stopping here keeps cp from overflowing on long digit runs, and leaves a value the range
        // test below refuses.
        if (cp > 0x10FFFF) break;
      }
    }
    // Zero stands for an unknown name, a bad digit, no digits and &#0; alike, so a zero byte
    // cannot get into the text this way.
    if (cp == 0 || cp > 0x10FFFF) {
      out += raw[i];
      continue;
    }
    // As UTF-8, the encoding the XML files are written in.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // Two bytes, five bits and then six. For U+00E9 that is 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
      // 0xA9.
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
    // Leaves `i` on the ';', which the loop's own step then passes.
    i = semi;
  }
  return out;
}

// One pass over the XML: every tag is closed and nested properly, and the game and rom
// elements' attributes are read. The rest of XML's rules (names, entities, encodings) are not
// judged: a DAT is never written back, only looked in. The text comes in pieces: a large DAT is
// read through one small buffer, the way a search tool reads it, so its pages are never all
// held at once; what a piece ends inside of waits for the next.
class XmlReader {
 public:
  // The largest std::size_t, so it cannot be mistaken for a count of bytes used.
  static constexpr std::size_t kFailed = std::string_view::npos;

  explicit XmlReader(std::function<std::size_t(std::uint64_t offset)> lineOf)
      : lineOf_(std::move(lineOf)) {}

  // Reads every construct that ends inside `t` (which is followed by a zero byte). Answers how
  // many bytes were used (the rest begins a construct that needs more text), or kFailed with
  // out.why. `last`: no more text follows.
  std::size_t Feed(std::string_view t, bool last, DatParts& out) {
    t_ = t;
    std::size_t p = 0;
    // A byte order mark counts as such at the very start of the file; the first piece must
    // therefore hold it whole.
    if (first_) {
      first_ = false;
      if (t_.starts_with("\xEF\xBB\xBF")) p = 3;
    }
    const char* const base = t_.data();
    const std::size_t n = t_.size();
    std::size_t used = p;
    // Running out of text is a fault in the last piece alone. Otherwise the construct's start is
    // returned, the caller keeps the bytes from there on, and pieceAt_ moves by the same amount so
    // that file offsets stay right. The tag is then read again from its '<', so nothing may be
    // stored in `out` or `open_` before the last call of this for a tag.
    const auto more = [&](std::size_t at, const char* why) {
      if (last) return Fail(out, at, why);
      pieceAt_ += at;
      return at;
    };
    for (;;) {
      const void* lt = p < n ? std::memchr(base + p, '<', n - p) : nullptr;
      if (lt == nullptr) break;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lt) - base);
      p = at + 1;
      if (p >= n) return more(at, "the file ends inside a tag");
      const char first = t_[p];
      if (first == '?' || first == '!') {
        // The longer openings replace the plain ">" because comments and CDATA may hold a '>' of
        // their own. A DOCTYPE ends at its first '>': declarations inside its brackets are then
        // passed one by one as "<!" constructs, and the "]>" left over is skipped as text.
        std::string_view close = ">";
        if (first == '?') close = "?>";
        if (t_.substr(p).starts_with("!--")) close = "-->";
        if (t_.substr(p).starts_with("![CDATA[")) close = "]]>";
        const std::size_t end = t_.find(close, p);
        // This also covers a piece cut inside "<!-": no '>' can follow there, so the construct
        // waits and is classified again once its opening is complete.
        if (end == std::string_view::npos) return more(at, "the file ends inside a tag");
        p = end + close.size();
        used = p;
        continue;
      }
      const bool closing = first == '/';
      std::size_t nameAt = closing ? p + 1 : p;
      std::size_t i = nameAt;
      while (i < n && !IsSpace(t_[i]) && t_[i] != '>' && t_[i] != '/' && t_[i] != '<') ++i;
      // A name that touches the end of the piece may go on in the next one, so it is not compared
      // yet.
      if (i >= n) return more(at, "the file ends inside a tag");
      const std::string_view name = t_.substr(nameAt, i - nameAt);
      if (name.empty()) return Fail(out, at, "a '<' without an element name");
      // The attributes are read as they come, up to the tag's end; what they say is kept only
      // once the tag is whole.
      const bool isRom = !closing && name == "rom";
      const bool isGame = !closing && (name == "game" || name == "machine" || name == "software");
      DatRom rom;
      bool hasCrc = false;
      // These views point into the caller's buffer, whose contents move after Feed returns.
      // Whatever has to last is copied into `out` or `open_` before then.
      std::string_view sha1;
      std::string_view gameName;
      int attributes = 0;
      bool selfClosing = false;
      const TagEnd end = WalkAttributes(base, n, i, selfClosing,
                                        [&](std::string_view key, std::string_view value) {
                                          ++attributes;
                                          if (isRom) {
                                            if (key == "crc") {
                                              // A crc that is empty or unreadable counts as none,
                                              // and the entry is left out further down.
                                              const auto crc = HexCrc(value);
                                              hasCrc = crc.has_value();
                                              rom.crc = crc.value_or(0);
                                            } else if (key == "size") {
                                              const auto size = DecimalSize(value);
                                              rom.hasSize = size.has_value();
                                              rom.size = size.value_or(0);
                                            } else if (key == "sha1" && value.size() == 40) {
                                              // A hash of another length is ignored and the entry
                                              // kept without one. The digits themselves are first
                                              // looked at in Check.
                                              sha1 = value;
                                            }
                                          } else if (isGame && key == "name") {
                                            gameName = value;
                                          }
                                        });
      if (end == TagEnd::kMore) return more(at, "the file ends inside a tag");
      if (end == TagEnd::kOpen) return Fail(out, at, "a tag is not closed");
      // A closing tag may hold white space after its name but neither attributes nor a '/': "</rom
      // >" passes, "</rom/>" does not.
      if (end == TagEnd::kMalformed || (closing && (attributes > 0 || selfClosing))) {
        return Fail(out, at, "a malformed attribute");
      }
      // The DAT's name is the text after <name> in its header: it has to be here whole.
      std::string_view headerName;
      // Only the first <name> with text counts, and only between <header> and </header>, so a
      // <name> elsewhere cannot rename the DAT.
      const bool isHeaderName =
          !closing && name == "name" && inHeader_ && !selfClosing && out.name.empty();
      if (isHeaderName) {
        // `i` is on the '>', so the text runs from i + 1 to the next '<'. If that is not in this
        // piece the whole <name> tag is read again later, which is why this comes before the tag
        // is pushed on `open_`; the other way round it would be opened twice.
        const std::size_t textEnd = t_.find('<', i + 1);
        if (textEnd == std::string_view::npos) return more(at, "the file ends inside a tag");
        headerName = t_.substr(i + 1, textEnd - i - 1);
      }
      p = i + 1;
      used = p;
      if (closing) {
        // A closing tag must match the innermost open element. "<a><b></a>" fails here with "</a>
        // closes <b>".
        if (open_.empty() || open_.back() != name) {
          return Fail(out, at,
                      "</" + std::string(name) + "> closes " +
                          (open_.empty() ? std::string("nothing") : "<" + open_.back() + ">"));
        }
        open_.pop_back();
        if (name == "header") inHeader_ = false;
        continue;
      }
      // With nothing open, this tag is a root. One is allowed, and sawRoot_ also tells the end of
      // the file that an element was found at all.
      if (open_.empty()) {
        if (sawRoot_) return Fail(out, at, "a second root element");
        sawRoot_ = true;
      }
      if (isRom) {
        // An entry without a CRC32 is a ROM nobody has dumped: nothing to compare with.
        if (hasCrc) {
          if (!sha1.empty()) {
            rom.hasSha1 = true;
            // Taken before the append, so it is the offset of this entry's first digit. Offsets
            // are 32 bits wide, which is ample within kDatFileLimit.
            rom.sha1At = static_cast<std::uint32_t>(out.sha1s.size());
            out.sha1s.append(sha1);
          }
          // The game opened last gives its name, however deep below it the rom element lies. The
          // two fields outlive a Feed call, so a game may begin in one piece and have its roms in
          // the next.
          rom.gameAt = gameAt_;
          rom.gameLength = gameLength_;
          out.roms.push_back(rom);
        }
      } else if (isGame) {
        // The name is stored once and shared by the game's entries through offset and length. A
        // game without a name attribute gets length 0, which reads back as an empty name.
        gameAt_ = static_cast<std::uint32_t>(out.names.size());
        gameLength_ = static_cast<std::uint32_t>(gameName.size());
        out.names.append(gameName);
      } else if (name == "header") {
        inHeader_ = true;
      } else if (isHeaderName) {
        out.name = DecodeXmlText(headerName);
      }
      // A self-closing tag has no closing tag to come, so pushing it would make the next closing
      // tag fail.
      if (!selfClosing) open_.emplace_back(name);
    }
    // Text after the last tag is used up, whatever it is.
    used = n;
    // No '<' is left at this point, so no construct begins in the rest and nothing needs carrying
    // over.
    if (!last) {
      pieceAt_ += used;
      return used;
    }
    // Reported at the end of the text, since the missing closing tag has no place of its own.
    if (!open_.empty()) return Fail(out, n, "the file ends inside <" + open_.back() + ">");
    if (!sawRoot_) return Fail(out, n, "it holds no XML element");
    return used;
  }

 private:
  // kDone is the tag's '>' reached, kMore the text ending first, kOpen a '<' where an attribute or
  // the '>' should begin, and kMalformed any other break in the shape.
  enum class TagEnd : std::uint8_t { kDone, kMore, kMalformed, kOpen };

  // From just after the element's name: each name="value" to `fn`, up to the tag's '>' (where
  // `i` is left), "/>" setting `selfClosing`. kMore when the text ends first.
  template <typename Fn>
  static TagEnd WalkAttributes(const char* base, std::size_t n, std::size_t& i, bool& selfClosing,
                               Fn&& fn) {
    for (;;) {
      while (i < n && IsSpace(base[i])) ++i;
      if (i >= n) return TagEnd::kMore;
      const char c = base[i];
      if (c == '>') return TagEnd::kDone;
      // A '/' counts only directly before '>'. One more step then leaves `i` on the '>' here too,
      // as callers expect.
      if (c == '/') {
        if (i + 1 >= n) return TagEnd::kMore;
        if (base[i + 1] != '>') return TagEnd::kMalformed;
        selfClosing = true;
        ++i;
        return TagEnd::kDone;
      }
      if (c == '<') return TagEnd::kOpen;
      const std::size_t keyAt = i;
      while (i < n && base[i] != '=' && !IsSpace(base[i]) && base[i] != '>' && base[i] != '<' &&
             base[i] != '/') {
        ++i;
      }
      const std::string_view key(base + keyAt, i - keyAt);
      while (i < n && IsSpace(base[i])) ++i;
      if (i >= n) return TagEnd::kMore;
      if (base[i] != '=') return TagEnd::kMalformed;
      ++i;
      while (i < n && IsSpace(base[i])) ++i;
      if (i >= n) return TagEnd::kMore;
      const char quote = base[i];
      if (quote != '"' && quote != '\'') return TagEnd::kMalformed;
      // The search is for the same quote that opened the value, so '>', '<', '/' and the other
      // quote may stand inside it. A missing closing quote looks like a value that goes on, and
      // shows as a fault only at the end of the file.
      const void* close = std::memchr(base + i + 1, quote, n - i - 1);
      if (close == nullptr) return TagEnd::kMore;
      const std::size_t valueEnd = static_cast<std::size_t>(static_cast<const char*>(close) - base);
      // The value is passed raw, with entities still in. `fn` may see the same attribute again
      // when the tag is read anew with the next piece, so it should write to per-tag variables
      // alone.
      fn(key, std::string_view(base + i + 1, valueEnd - i - 1));
      i = valueEnd + 1;
    }
  }

  // `at` counts from the start of the present piece; adding pieceAt_ makes it a place in the file,
  // which lineOf_ turns into a line number.
  std::size_t Fail(DatParts& out, std::size_t at, const std::string& why) const {
    const std::uint64_t offset = pieceAt_ + std::min(at, t_.size());
    out.why = "bad XML: " + why + " (line " + std::to_string(lineOf_(offset)) + ")";
    return kFailed;
  }

  std::string_view t_;
  bool first_ = true;
  // The names of the open elements, innermost last. They are copies, because the piece they were
  // read from is overwritten.
  std::vector<std::string> open_;
  std::uint32_t gameAt_ = 0;
  std::uint32_t gameLength_ = 0;
  bool sawRoot_ = false;
  bool inHeader_ = false;
  // Where the present piece begins in the file; the line of a fault is counted only when there
  // is one (counting every piece's lines would cost a fifth of the reading).
  std::uint64_t pieceAt_ = 0;
  // Supplied by the caller, as the reader holds no text from before the present piece.
  std::function<std::size_t(std::uint64_t offset)> lineOf_;
};

// The clrmamepro text: blocks of `word ( key value ... )`, values quoted or bare, roms as
// nested `rom ( ... )` blocks.
class CmpReader {
 public:
  // The text is not copied: it must outlive the reader, and the tokens are views into it.
  explicit CmpReader(std::string_view text) : t_(text) {}

  // Each turn of the outer loop takes one top-level block, the inner loop its pairs up to the ')'.
  // Text without any block also ends in true; FromParts then refuses it for want of entries.
  bool Read(DatParts& out) {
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
      // These start at zero for every block, so a name does not carry over to the next game.
      // ReadRom gets them by value, so a game's name has to stand before its rom blocks to reach
      // them.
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
        // `key ( ... )`: the '(' is already read, and both callees go on from just behind it to
        // the matching ')'. Blocks other than a game's roms are passed over.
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
            gameAt = static_cast<std::uint32_t>(out.names.size());
            gameLength = static_cast<std::uint32_t>(value.text.size());
            out.names.append(value.text);
          }
        }
      }
    }
  }

 private:
  // `text` is the word without its quotes, or for kError the reason; `at` is where the token
  // begins, for the line in a message.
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
    // Quotes keep spaces and brackets together: "Foo (USA)" is one word and opens no block. There
    // is no escape character, so the next quote ends the text, and "" is a word of length 0.
    if (c == '"') {
      const std::size_t end = t_.find('"', p_ + 1);
      if (end == std::string_view::npos)
        return {Token::kError, "a text without its closing quote", at};
      p_ = end + 1;
      return {Token::kWord, t_.substr(at + 1, end - at - 1), at};
    }
    while (p_ < t_.size() && !IsSpace(t_[p_]) && t_[p_] != '(' && t_[p_] != ')') ++p_;
    // The first character is neither white space nor a bracket here, so the word has at least one
    // character and the reader moves on.
    return {Token::kWord, t_.substr(at, p_ - at), at};
  }

  // Called with the '(' already read. Takes key and value pairs up to the ')', such as `size 32768
  // crc 1A2B3C4D`; a bracket in place of a word is a fault. An entry without a readable crc is
  // dropped, yet the answer is true, because the block itself is well formed.
  bool ReadRom(DatParts& out, std::uint32_t gameAt, std::uint32_t gameLength) {
    DatRom rom;
    bool hasCrc = false;
    std::string_view sha1;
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
        sha1 = value.text;
      }
    }
    if (hasCrc) {
      if (!sha1.empty()) {
        rom.hasSha1 = true;
        rom.sha1At = static_cast<std::uint32_t>(out.sha1s.size());
        out.sha1s.append(sha1);
      }
      rom.gameAt = gameAt;
      rom.gameLength = gameLength;
      out.roms.push_back(rom);
    }
    return true;
  }

  bool SkipBlock(DatParts& out, std::size_t at) {
    // Starts at 1 for the bracket the caller has read. Brackets inside quotes do not count, since
    // Next returns them as part of a word.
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

  bool Fail(DatParts& out, std::size_t at, std::string_view why) const {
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
  // The calls taking `ec` do not throw; a failure makes them answer false, and the file is
  // refused.
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = std::filesystem::exists(file, ec) ? "not a regular file" : "no such file";
    return std::nullopt;
  }
  const std::uint64_t size = std::filesystem::file_size(file, ec);
  // If the size cannot be had, loading goes on and the count of bytes actually read enforces the
  // limit.
  if (!ec && size > kDatFileLimit) {
    why = "larger than 256 MiB";
    return std::nullopt;
  }
  // Read in pieces through one buffer that is not cleared first, with a zero byte after what it
  // holds. An XML DAT is read as it comes; the older text format is small and read whole.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.string().c_str(), "rb"),
                                                    &std::fclose);
  if (!f) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  constexpr std::size_t kPiece = 1u << 20;
  std::size_t capacity = kPiece;
  // One byte beyond capacity, so that the closing zero fits even when the buffer is full.
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity + 1);
  std::size_t have = 0;
  bool end = false;
  // Tops the buffer up behind the `have` bytes already in it. A short read is not taken for the
  // end; a read of nothing is. A file of exactly 1 MiB therefore fills the first piece with `end`
  // still false, and the next call finds the end.
  auto fill = [&] {
    while (!end && have < capacity) {
      const std::size_t got = std::fread(buffer.get() + have, 1, capacity - have, f.get());
      have += got;
      if (got == 0) end = true;
    }
    buffer[have] = '\0';
    return std::ferror(f.get()) == 0;
  };
  if (!fill()) {
    why = "it cannot be read";
    return std::nullopt;
  }
  const std::string_view head(buffer.get(), have);
  // The format is judged by content, not by the file's extension: behind a byte order mark and
  // white space, a '<' means XML.
  std::size_t first = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (first < head.size() && IsSpace(head[first])) ++first;
  DatParts parts;
  if (first >= head.size() || head[first] != '<') {
    // The whole file, then: at most the size it had, plus anything it grew by meanwhile.
    std::string text(head);
    char more[65536];
    for (std::size_t got; (got = std::fread(more, 1, sizeof more, f.get())) > 0;) {
      // Tested again while reading, because the file may have grown since its size was taken.
      if (text.size() + got > kDatFileLimit) {
        why = "larger than 256 MiB";
        return std::nullopt;
      }
      text.append(more, got);
    }
    if (!CmpReader(text).Read(parts)) {
      why = parts.why;
      return std::nullopt;
    }
    return FromParts(parts, false, file.stem().string(), why);
  }
  // An entry takes a few hundred bytes of XML: room for them all at once, not grown step by step.
  const std::uint64_t expected = ec ? 0 : size;
  // A 64 MiB file reserves 262,144 entries and 8 MiB for names. These are estimates, and a DAT
  // that needs more still grows them.
  parts.roms.reserve(static_cast<std::size_t>(expected / 256));
  parts.names.reserve(static_cast<std::size_t>(expected / 8));
  XmlReader reader([&file](std::uint64_t offset) {
    // The file once more, up to the fault.
    std::size_t line = 1;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> again(std::fopen(file.string().c_str(), "rb"),
                                                          &std::fclose);
    char piece[65536];
    std::uint64_t at = 0;
    for (std::size_t got;
         again && at < offset && (got = std::fread(piece, 1, sizeof piece, again.get())) > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(got, offset - at));
      line += static_cast<std::size_t>(std::count(piece, piece + n, '\n'));
      at += got;
    }
    return line;
  });
  std::uint64_t total = have;
  for (;;) {
    // `end` tells the reader that no text follows, so this turn also checks that the elements are
    // closed.
    const std::size_t used = reader.Feed({buffer.get(), have}, end, parts);
    if (used == XmlReader::kFailed) {
      why = parts.why;
      return std::nullopt;
    }
    if (end) break;
    // Brings the unfinished construct to the front, where the next Feed expects it to begin. The
    // two ranges can overlap, hence memmove.
    std::memmove(buffer.get(), buffer.get() + used, have - used);
    have -= used;
    // One construct larger than the buffer: a larger buffer.
    if (have == capacity) {
      // A full buffer after the move means nothing was used, and without more room fill could read
      // nothing and the loop would not end. A comment of 3 MiB takes the buffer from 1 to 2 to 4
      // MiB.
      capacity *= 2;
      auto larger = std::make_unique_for_overwrite<char[]>(capacity + 1);
      std::memcpy(larger.get(), buffer.get(), have);
      buffer = std::move(larger);
    }
    const std::size_t before = have;
    if (!fill()) {
      why = "it cannot be read";
      return std::nullopt;
    }
    // Adds the newly read bytes alone; those carried over were counted when they were first read.
    total += have - before;
    if (total > kDatFileLimit) {
      why = "larger than 256 MiB";
      return std::nullopt;
    }
  }
  return FromParts(parts, true, file.stem().string(), why);
}

std::optional<DatFile> DatFile::Parse(std::string_view text, std::string fallbackName,
                                      std::string& why) {
  std::size_t first = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (first < text.size() && IsSpace(text[first])) ++first;
  const bool xml = first < text.size() && text[first] == '<';
  DatParts parts;
  const std::string copy(text);  // followed by its zero byte
  const auto lineOf = [&copy](std::uint64_t offset) {
    return LineOf(copy, static_cast<std::size_t>(offset));
  };
  // The text is whole, so a single Feed with `last` set does it, and a construct left unfinished
  // is a fault at once.
  const bool read = xml ? XmlReader(lineOf).Feed(copy, true, parts) != XmlReader::kFailed
                        : CmpReader(copy).Read(parts);
  if (!read) {
    why = parts.why;
    return std::nullopt;
  }
  return FromParts(parts, xml, std::move(fallbackName), why);
}

std::optional<DatFile> DatFile::FromParts(DatParts& parts, bool xml, std::string fallbackName,
                                          std::string& why) {
  // Text that reads well but lists nothing ends here, and so does empty input.
  if (parts.roms.empty()) {
    why = "not a DAT: it holds no ROM entries";
    return std::nullopt;
  }
  DatFile dat;
  dat.xml_ = xml;
  dat.roms_ = std::move(parts.roms);
  dat.names_ = std::move(parts.names);
  dat.sha1s_ = std::move(parts.sha1s);
  dat.name_ = parts.name.empty() ? std::move(fallbackName) : std::move(parts.name);
  return dat;
}

std::string DatFile::GameName(const DatRom& rom) const {
  const std::string_view raw = std::string_view(names_).substr(rom.gameAt, rom.gameLength);
  // Entities are decoded for XML alone; in clrmamepro text "&amp;" is simply part of the name.
  return xml_ ? DecodeXmlText(raw) : std::string(raw);
}

// Goes through the entries with this CRC32 in file order until one matches in full, remembering
// the first that does not in case none does.
DatCheck DatFile::Check(std::uint32_t crc, std::uint64_t size, std::string_view sha1Hex) const {
  DatCheck c;
  c.datName = name_;
  std::array<std::uint8_t, 20> sha1{};
  // False for an empty or malformed `sha1Hex`; the comparison then rests on CRC32 and size.
  const bool haveSha1 = HexSha1(sha1Hex, sha1);
  const DatRom* crcOnly = nullptr;
  // Answers whether the entry decides the check (a full match).
  auto look = [&](const DatRom& rom) {
    std::array<std::uint8_t, 20> entrySha1{};
    const bool entryHasSha1 =
        rom.hasSha1 && HexSha1(std::string_view(sha1s_).substr(rom.sha1At, 40), entrySha1);
    // A value that one side lacks cannot contradict: an entry without a size fits any size, and
    // one without a usable SHA-1 fits any hash.
    const bool sizeOk = !rom.hasSize || rom.size == size;
    const bool sha1Ok = !entryHasSha1 || !haveSha1 || entrySha1 == sha1;
    if (sizeOk && sha1Ok) {
      c.kind = DatCheck::Kind::kMatch;
      c.game = GameName(rom);
      return true;
    }
    if (crcOnly == nullptr) {
      crcOnly = &rom;
      // When both differ, the size is the one named.
      c.mismatch = sizeOk ? "SHA-1" : "size";
    }
    return false;
  };
  constexpr std::size_t kWalks = 8;
  // Although const, Check writes checks_ and byCrc_, so calls on the same DatFile have to come one
  // at a time.
  if (++checks_ <= kWalks) {
    for (const DatRom& rom : roms_) {
      if (rom.crc == crc && look(rom)) return c;
    }
  } else {
    // FromParts lets no DatFile through without entries, so an empty index means it is not built
    // yet.
    if (byCrc_.empty()) {
      byCrc_.reserve(roms_.size());
      for (std::size_t k = 0; k < roms_.size(); ++k) {
        // CRC32 0x1A at entry 5 becomes 0x0000001A00000005. The high half groups equal CRC32s, and
        // the low half leads back to the entry.
        byCrc_.push_back(std::uint64_t{roms_[k].crc} << 32 | k);
      }
      std::sort(byCrc_.begin(), byCrc_.end());  // the entry's place keeps file order
    }
    // The key with place 0 sorts before or equal to any entry with this CRC32, so the search lands
    // on the first of them, and the walk ends where the high half changes.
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

// Keeps the order of `files`, less the refused and empty ones. Without a log, a refused file is
// passed over silently.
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
    // Leaves the switch for the common return below, so a value outside the enum would still get a
    // line.
    case DatCheck::Kind::kNotListed:
      break;
  }
  return "DAT: not in " + check.datName;
}

// One result per DAT in the order of `dats`, those that do not list the image included, so the two
// vectors can be read side by side.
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

// Empty names are dropped, as in SplitDatFilesSetting, and the line break is put in only between
// names that are kept: "a", "" and "b" make two lines with no blank one between.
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
