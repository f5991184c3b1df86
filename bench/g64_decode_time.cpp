// Times decoding a G64 image in memory against reading the D64 image of the same disk
// from the file system (open, one read, close), and reading and decoding the G64, each the best of many
// rounds. Usage: g64_decode_time G64_FILE D64_FILE [ROUNDS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "cbmdisk/access/image_file.h"
#include "cbmdisk/gcr/g64_decode.h"

namespace {

constexpr size_t kD64Read = cbm::kLongestImageLength;

std::vector<uint8_t> Slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename Step>
double BestMicroseconds(int rounds, Step step) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    step();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: g64_decode_time G64_FILE D64_FILE [ROUNDS]\n");
    return 1;
  }
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 200;
  const std::vector<uint8_t> g64 = Slurp(argv[1]);
  size_t sink = 0;
  double decode = BestMicroseconds(rounds, [&] { sink += cbm::DecodeG64(g64).disk->image.size(); });
  // The D64 as the readers read it: open, one read of its length, close.
  double read = BestMicroseconds(rounds, [&] {
    std::vector<uint8_t> bytes(kD64Read);
    int fd = ::open(argv[2], O_RDONLY);
    sink += static_cast<size_t>(::read(fd, bytes.data(), bytes.size()));
    ::close(fd);
  });
  double both = BestMicroseconds(rounds, [&] {
    std::vector<uint8_t> bytes(g64.size());
    int fd = ::open(argv[1], O_RDONLY);
    sink += static_cast<size_t>(::read(fd, bytes.data(), bytes.size()));
    ::close(fd);
    sink += cbm::DecodeG64(bytes).disk->image.size();
  });
  std::printf("decode %.0f us, read the D64 %.0f us, read and decode the G64 %.0f us (%zu)\n", decode, read,
              both, sink % 10);
  return 0;
}
