/*
 * Appends JSON to a single string as the calls come in, putting in the commas, colons and escapes
 * itself. A stack with one flag per open object or array tells whether a comma is due, and a
 * second flag marks that a key has just been written and its value comes next. Nesting is not
 * checked: each Begin needs its matching End, and each member of an object needs Key before its
 * value.
 */
#include "report/json_writer.h"

namespace report {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The length of the valid UTF-8 sequence at the start of bytes, or 0: no overlong
// form, no surrogate, nothing past U+10FFFF.
size_t ValidSequence(std::string_view bytes) {
  // Reads the first byte at once, so bytes must not be empty.
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The limits on the second byte alone rule out the bad forms: after $E0 it must be $A0 or
    // more, as anything lower would be an overlong form, and after $ED at most $9F, as $A0 would
    // begin a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

void JsonWriter::BeforeValue() {
  // A value after its key needs no comma, since the key has already taken it. For a second member
  // "b" of 2, the key writes the comma and sets the flag, and the 2 only clears it.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) text_ += ',';
    first_.back() = false;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  text_ += '}';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  text_ += ']';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  String(name);
  text_ += ':';
  // Set after String, not before: String runs BeforeValue, which would clear the flag and leave
  // out the comma before the key.
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  text_ += '"';
  for (size_t at = 0; at < utf8.size();) {
    const auto c = static_cast<uint8_t>(utf8[at]);
    if (c == '"' || c == '\\') {
      text_ += '\\';
      text_ += static_cast<char>(c);
    } else if (c == '\n') {
      text_ += "\\n";
    } else if (c == '\r') {
      text_ += "\\r";
    } else if (c == '\t') {
      text_ += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      text_ += "\\u00";
      text_ += kHexDigits[c >> 4];
      text_ += kHexDigits[c & 0xF];
    } else if (size_t length = ValidSequence(utf8.substr(at)); length == 0) {
      // Only one byte is skipped, so the next one is tried afresh: $E2 $82 followed by "A" gives
      // two U+FFFD and then the "A".
      text_ += "\xEF\xBF\xBD";  // U+FFFD for a byte of no valid sequence
    } else {
      text_.append(utf8, at, length);
      at += length;
      continue;
    }
    ++at;
  }
  text_ += '"';
  return *this;
}

JsonWriter& JsonWriter::Number(int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
  return *this;
}

std::string HexBytes(const uint8_t* bytes, size_t count) {
  std::string hex;
  hex.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    hex += kHexDigits[bytes[i] >> 4];
    hex += kHexDigits[bytes[i] & 0xF];
  }
  return hex;
}

}  // namespace report
