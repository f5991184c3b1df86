/*
 * Fills the test's own folder with files of a chosen size and lists what a search pattern finds
 * there, so that a test can compare plain lists of names.
 */
#pragma once
// A scratch folder and a directory search over it, for the host layer's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "host/dir_search.h"
#include "tests/scratch_dir.h"

namespace testing_support {

class DirSearchTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name, size_t size = 0) {
    std::ofstream(dir / name, std::ios::binary) << std::string(size, 'x');
  }
  // Names come back in the order the search gives them, unsorted, so comparing lists checks the
  // order too. sizes is appended to, not cleared.
  std::vector<std::string> Names(const std::string& pattern, host::SearchSet set,
                                 std::vector<uint32_t>* sizes = nullptr,
                                 host::Sizes learnt = host::Sizes::kLearnt) {
    host::DirSearch search;
    host::FoundFile found;
    std::vector<std::string> names;
    for (bool more = search.FindFirst(dir.path() + "/" + pattern, set, found, learnt); more;
         more = search.FindNext(found)) {
      EXPECT_EQ(found.directory, dir.path() + "/");
      names.push_back(found.name);
      if (sizes) sizes->push_back(found.size);
    }
    return names;
  }
  ScratchDir dir;
};

}  // namespace testing_support
