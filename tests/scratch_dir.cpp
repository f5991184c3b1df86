/*
 * Makes a folder with a random name under the system's temporary folder and deletes it when the
 * object goes.
 */
#include "tests/scratch_dir.h"

#include <filesystem>
#include <random>
#include <stdexcept>

namespace testing_support {

ScratchDir::ScratchDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int tries = 0; tries < 100; ++tries) {
    auto candidate =
        std::filesystem::temp_directory_path() / ("d64test." + std::to_string(random() % 1000000000));
    // False means a folder of that name exists, so another name is drawn.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("no scratch folder could be made");
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Without the owner's rights back, a folder that a test made read-only could not be emptied.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing_support
