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

  static Parsed Fail(std::string why) { return {std::nullopt, std::move(why)}; }
  explicit operator bool() const { return value.has_value(); }
};

}  // namespace containers
