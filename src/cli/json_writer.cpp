/*
 * Builds JSON by appending to one string, so what is written cannot be changed later. A stack
 * holds one flag per open container to place the commas, and Key sets another flag that lets its
 * value follow without one. Callers must pair each Begin with its End and, inside an object, call
 * Key before each value.
 */
#include "cli/json_writer.h"

#include <charconv>
#include <cstdio>

#include "base/display_text.h"

namespace veltor::cli {

std::string JsonEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  for (char ch : utf8) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters and pass
    // through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!hasItems_.empty()) {
    // In [1,2] the first value finds false and only sets it; the second finds true and puts the
    // comma before itself.
    if (hasItems_.back()) out_ += ',';
    hasItems_.back() = true;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  hasItems_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  out_ += '}';
  // Uncovers the enclosing container's flag, already true since this object was opened as one of
  // its items.
  hasItems_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  hasItems_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  out_ += ']';
  hasItems_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  out_ += '"';
  out_ += JsonEscape(base::DisplayText(key));
  out_ += "\":";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view bytes) {
  BeforeValue();
  out_ += '"';
  out_ += JsonEscape(base::DisplayText(bytes));
  out_ += '"';
  return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Number(double value) {
  BeforeValue();
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminating zero, so the end comes from r.ptr. Its shortest form reads back
  // as the same double and ignores the locale.
  out_.append(buf, r.ptr);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

}  // namespace veltor::cli
