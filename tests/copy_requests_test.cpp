// IMGCOPY's command line read as steps: which options stand for which file, entry and
// placement, and the lines that cannot be run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imgcopy/requests.h"

namespace {

using imgcopy::Step;

// A step as a short text: action, word or name, the entry's options, the placement.
std::string Describe(const Step& step) {
  std::string text = step.action == Step::Action::kCopy        ? "file " + step.word
                     : step.action == Step::Action::kSeparator ? "separator " + step.name
                                                               : "alias " + step.name + "=" + step.existing;
  if (step.entry.name) text += " -n " + *step.entry.name;
  if (step.entry.type) text += " -t " + std::to_string(*step.entry.type);
  if (step.entry.record_length) text += " -r " + std::to_string(*step.entry.record_length);
  if (step.entry.locked) text += " -L";
  if (step.placement.track) text += " @" + std::to_string(*step.placement.track);
  if (step.placement.interleave) text += " /" + std::to_string(*step.placement.interleave);
  if (step.placement.new_track) text += " new";
  return text;
}

TEST(CopyRequests, EachOptionStandsForTheStepsItNames) {
  const struct {
    std::vector<std::pair<std::string, std::string>> front;
    std::vector<std::string> words;
    std::vector<std::string> steps;
  } cases[] = {
      {{}, {"a", "b"}, {"file a", "file b"}},
      // The next host file only; a later -n replaces an earlier one.
      {{}, {"-n", "x", "-n", "game", "-t", "SEQ", "-L", "a", "b"}, {"file a -n GAME -t 1 -L", "file b"}},
      {{}, {"-t", "rel", "-r", "64", "a"}, {"file a -t 4 -r 64"}},
      // --track for the next file, --interleave and --new-track to the end.
      {{},
       {"a", "--track", "17", "--interleave", "10", "b", "--new-track", "c"},
       {"file a", "file b @17 /10", "file c /10 new"}},
      // Options before the image hold from the first step.
      {{{"-q", ""}, {"--interleave", "4"}, {"-n", "first"}}, {"a", "b"}, {"file a -n FIRST /4", "file b /4"}},
      // A separator or an alias takes -t and -L; -n, -r and --track wait for the file.
      {{},
       {"-n", "boot", "--track", "1", "-t", "usr", "-L", "--separator", "--- \\xC0 ---", "a"},
       {"separator --- \xC0 --- -t 3 -L", "file a -n BOOT @1"}},
      {{},
       {"a", "--alias", "two=a", "--alias", "\\x3D=x=y", "--separator", "\""},
       {"file a", "alias TWO=a", "alias ==x=y", "separator \xA0"}},
      // After -- every word is a source.
      {{}, {"--", "-n", "--separator"}, {"file -n", "file --separator"}},
  };
  for (const auto& c : cases) {
    imgcopy::Requests requests = imgcopy::ReadRequests(c.front, c.words, false);
    EXPECT_EQ(requests.error, "");
    std::vector<std::string> steps;
    for (const Step& step : requests.steps) steps.push_back(Describe(step));
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(CopyRequests, ALineThatCannotBeRunIsRefusedWhole) {
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"a", "-n"}, "-n takes a value"},
      {{"-t", "exe", "a"}, "No such type: exe (prg, seq, usr, rel or del)"},
      {{"-r", "255", "a"}, "A record length is 1 to 254: 255"},
      {{"-r", "x", "a"}, "A record length is 1 to 254: x"},
      {{"--track", "-1", "a"}, "A track is a number: -1"},
      {{"--interleave", "ten", "a"}, "An interleave is a number: ten"},
      {{"-n", "", "a"}, "A name holds 1 to 16 bytes: "},
      {{"-n", "SEVENTEEN BYTES!!", "a"}, "A name holds 1 to 16 bytes: SEVENTEEN BYTES!!"},
      {{"--separator", "\\x4", "a"}, "\\x stands before two hex digits: \\x4"},
      {{"--alias", "NAME", "a"}, "--alias takes NAME=EXISTING: NAME"},
      {{"--alias", "=A", "a"}, "A name holds 1 to 16 bytes: "},
      {{"a", "-n", "X"}, "-n stands after the last host file"},
      {{"a", "-r", "5"}, "-r stands after the last host file"},
      {{"a", "--track", "5"}, "--track stands after the last file"},
      {{"a", "-t", "seq"}, "-t stands after the last file"},
      {{"a", "-L"}, "-L stands after the last file"},
  };
  for (const auto& c : cases) {
    imgcopy::Requests requests = imgcopy::ReadRequests({}, c.words, false);
    EXPECT_EQ(requests.error, c.error);
    EXPECT_TRUE(requests.steps.empty());
  }
}

}  // namespace
