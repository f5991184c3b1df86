// Names, disk names and ids as users type them: letters, escapes, the tail's quote and
// the C64's glyphs, and the escaped form that types back to the same bytes.

#include <gtest/gtest.h>

#include <string>

#include "cbmdisk/text/typed_text.h"

namespace {

TEST(TypedText, EachFormStandsForItsBytes) {
  const struct {
    std::string typed;
    bool glyphs;
    std::string bytes;
  } cases[] = {
      {"game 1", true, "GAME 1"},        // letters a-z are the capitals
      {"\\x61\\x5a", true, "\x61\x5A"},  // an escape is its byte as it is
      {"\\xa0\\xFF\\x00", true, std::string("\xA0\xFF\x00", 3)},
      {"A\\\\B", true, "A\\B"},              // a backslash typed twice
      {"A\\B\\", true, "A\\B\\"},            // a lone backslash is itself
      {"GAME\",8,1", true, "GAME\xA0,8,1"},  // the quote ends the name
      {"\\x22Q\\x22", true, "\"Q\""},
      {"♠┌£π←", true, "\xC1\xB0\x5C\xDE\x5F"},   // glyphs, as the keyboard types them
      {"♠", false, "\xE2\x99\xA0"},              // where no glyph is shown: UTF-8
      {"\U0001F3AE", true, "\xF0\x9F\x8E\xAE"},  // no glyph: its UTF-8 bytes
      {"\xC3(", true, "\xC3("},                  // no UTF-8: the bytes
      {"\xE2\x9C\x93", true, "\xBA"},            // the lower-case set's check mark
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    cbm::TypedText text = cbm::BytesOfTyped(c.typed, c.glyphs);
    EXPECT_TRUE(text.Valid()) << text.error;
    EXPECT_EQ(text.bytes, c.bytes);
  }
  for (std::string broken : {"\\x", "A\\x4", "\\xG0", "\\x 1"}) {
    EXPECT_EQ(cbm::BytesOfTyped(broken).error, "\\x stands before two hex digits: " + broken);
    EXPECT_FALSE(cbm::TypedPattern(broken, true, true).Matches(broken));
  }
}

TEST(TypedText, EveryByteTypesBackFromItsEscapedForm) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (bool comma : {false, true}) {
    const std::string escaped = cbm::EscapedText(all, comma);
    for (char c : escaped) EXPECT_TRUE(c >= 0x20 && c <= 0x7E);
    for (bool glyphs : {false, true}) EXPECT_EQ(cbm::BytesOfTyped(escaped, glyphs).bytes, all);
  }
  EXPECT_EQ(cbm::EscapedText("Ab\\\",\xA0~"), "A\\x62\\\\\\x22,\\xA0~");
  EXPECT_EQ(cbm::EscapedText("A,B", true), "A\\x2CB");
}

TEST(TypedText, PatternsMatchTheBytesEachCharacterStandsFor) {
  const struct {
    std::string pattern;
    bool wildcards;
    std::string name;
    bool matches;
  } cases[] = {
      {"g*", true, "GAME", true},
      {"game", true, "\x67\x61\x6D\x65", true},  // letters in either case, as lookups have it
      {"G?ME", true, "G\xA0ME", true},
      {"GAME", true, "GAME\xA0,8,1", false},  // the whole name
      {"GAME\",8,1", true, "GAME\xA0,8,1", true},
      {"*\\x2A", true, "AB*", true},
      {"\\x2A", true, "A", false},
      {"*", false, "*", true},  // taken as it stands
      {"*", false, "AB", false},
      {"\\x61", true, "A", false},  // an escape is its byte alone
      {"\\x61", true, "a", true},
      {"♠", true, "\x61", true},  // a glyph: every byte that draws it
      {"♠", true, "\xC1", true},
      {"♠", true, "\xE1", false},
      {"*♠*", true, "AB\xC1Z", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " " + c.name);
    EXPECT_EQ(cbm::TypedPattern(c.pattern, c.wildcards, true).Matches(c.name), c.matches);
  }
  EXPECT_FALSE(cbm::TypedPattern("♠", true, false).Matches("\xC1"));  // no glyphs shown
}

}  // namespace
