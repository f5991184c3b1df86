#pragma once
// A small writer of JSON text, enough for the tools' objects: objects, arrays, strings,
// whole numbers, true, false and null, written compactly on one line in the order they
// are given. Strings are taken as UTF-8; a byte that is no part of a valid sequence (a
// Linux file name may hold any bytes) becomes U+FFFD, so the text is always valid
// JSON. Control characters are escaped; everything else is written as it stands.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace report {

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The name of the next member of the object being written.
  JsonWriter& Key(std::string_view name);
  JsonWriter& String(std::string_view utf8);
  JsonWriter& Number(int64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // The text written so far.
  const std::string& Text() const { return text_; }

 private:
  // A comma before every value of an array and every member of an object but the first.
  void BeforeValue();

  std::string text_;
  std::vector<bool> first_;  // per open object or array: nothing written in it yet
  bool after_key_ = false;
};

// Bytes as upper-case hex digits, two a byte: "4D59".
std::string HexBytes(const uint8_t* bytes, size_t count);

}  // namespace report
