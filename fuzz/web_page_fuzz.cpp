// Fuzz target: any bytes as the web page hands a dropped file to its entry: the
// listing, then the findings, the map and the files to save, each one JSON object,
// whatever the bytes (an image of any kind, a G64, a tape, or no kind at all).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" {
void web_open(const uint8_t* bytes, size_t length);
void web_details();
const char* web_result();
size_t web_result_length();
}

namespace {

void RequireObject(int line) {
  const std::string_view result(web_result(), web_result_length());
  if (result.size() >= 2 && result.front() == '{' && result.back() == '}') return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  web_open(data, size);
  RequireObject(__LINE__);
  web_details();
  RequireObject(__LINE__);
  return 0;
}
