#pragma once
// What reading untrusted bytes gives: the value, or the reason there is none, as a
// line a tool can print after the file's name.

#include <optional>
#include <string>
#include <utility>

namespace containers {

template <typename T>
struct Parsed {
  std::optional<T> value;
  std::string error;  // when there is no value: "the header is cut short"
  // When the value is only what a damaged container still holds: what it lacks, as
  // the end of a line ("3 of its 5 blocks are missing").
  std::string missing;

  static Parsed Fail(std::string why) { return {std::nullopt, std::move(why), {}}; }
  explicit operator bool() const { return value.has_value(); }
};

}  // namespace containers
