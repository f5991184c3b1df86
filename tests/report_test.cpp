// The report library's pieces that the tools' runs meet only in part: every finding's
// code word, and the JSON writer's strings.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "report/findings.h"
#include "report/json_writer.h"

namespace {

TEST(Report, EveryCodeWordIsOneOfAKindAndInTheSchema) {
  std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/docs/imgcheck.schema.json");
  std::stringstream schema;
  schema << in.rdbuf();
  std::set<std::string_view> words;
  for (report::FindingCode code : report::AllCodes()) {
    const std::string_view word = report::CodeWord(code);
    EXPECT_TRUE(words.insert(word).second) << word << " names two kinds";
    EXPECT_EQ(word.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string_view::npos) << word;
    EXPECT_NE(schema.str().find("\"" + std::string(word) + "\""), std::string::npos)
        << word << " is missing from docs/imgcheck.schema.json";
  }
}

TEST(Report, JsonStringsAreEscapedAndAlwaysValidUtf8) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a \"quote\" and a \\", "\"a \\\"quote\\\" and a \\\\\""},
      {"tab\tnew\nline\rbell\x07", "\"tab\\tnew\\nline\\rbell\\u0007\""},
      {std::string("nul\0end", 7), "\"nul\\u0000end\""},
      {"\xE2\x94\x80 \xF0\x9F\xAE\x82", "\"\xE2\x94\x80 \xF0\x9F\xAE\x82\""},  // glyphs pass as they are
      {"latin\xE9", "\"latin\xEF\xBF\xBD\""},                                  // a lone byte of Latin-1
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                            // an overlong form
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},            // a surrogate
      {"cut \xE2\x94", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},                    // a sequence cut off
  };
  for (const auto& c : cases) {
    report::JsonWriter json;
    json.String(c.in);
    EXPECT_EQ(json.Text(), c.out) << c.in;
  }
  report::JsonWriter nested;
  nested.BeginObject()
      .Key("a")
      .BeginArray()
      .Number(-1)
      .Bool(true)
      .Null()
      .BeginObject()
      .EndObject()
      .EndArray();
  nested.Key("b").String("").EndObject();
  EXPECT_EQ(nested.Text(), "{\"a\":[-1,true,null,{}],\"b\":\"\"}");
}

}  // namespace
