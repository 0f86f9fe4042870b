#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltor::cli {

// A small streaming JSON writer: enough for the CLI's result documents. Strings are bytes from
// the core; they are shown as UTF-8 (Windows-1252 where they are not valid UTF-8) and escaped.
class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view bytes);
  JsonWriter& Number(std::int64_t value);
  JsonWriter& Number(double value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // Shorthands for a key and its value.
  JsonWriter& Field(std::string_view key, std::string_view value) { return Key(key).String(value); }
  JsonWriter& Field(std::string_view key, const char* value) { return Key(key).String(value); }
  JsonWriter& Field(std::string_view key, std::int64_t value) { return Key(key).Number(value); }
  JsonWriter& Field(std::string_view key, bool value) { return Key(key).Bool(value); }

  const std::string& Text() const { return out_; }

 private:
  void BeforeValue();

  std::string out_;
  std::vector<bool> hasItems_;  // one entry per open container
  bool afterKey_ = false;
};

std::string JsonEscape(std::string_view utf8);

}  // namespace veltor::cli
