#pragma once
// The fixture of a test that runs the companion tools in a scratch folder of its own,
// and reads back what IMGCHECK finds in an image there.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/image_fixture.h"
#include "tests/run_tool.h"
#include "tests/scratch_dir.h"

namespace testing_support {

class CompanionTest : public ::testing::Test {
 protected:
  ToolRun Run(const std::string& program, const std::vector<std::string>& args,
              const ToolOptions& options = {}) {
    return RunCompanion(program, args, dir.path(), options);
  }
  // IMGCHECK's problem lines of an image of the folder (its notes and last line left
  // out).
  std::set<std::string> Problems(const std::string& image = "disk.d64") {
    std::set<std::string> problems;
    std::istringstream lines(Run("IMGCHECK", {"-q", image}).output);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("Note: ") && line.find(" problem") == std::string::npos) problems.insert(line);
    }
    return problems;
  }
  // What IMGGET (with its options) writes out of a file of the folder, by host name.
  std::map<std::string, Bytes> Extracted(const std::string& name,
                                         const std::vector<std::string>& options = {}) {
    ScratchDir out;
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir / name);
    EXPECT_EQ(RunCompanion("IMGGET", args, out.path()).status, 0) << name;
    return ReadFolder(out.path());
  }
  ScratchDir dir;
};

}  // namespace testing_support
