/*
 * Builds a fresh list of whole-disk images that differ in how well they pack: long runs, text with
 * blanks, noise, and sectors crowded with escape bytes. The patterns written out here come from
 * formulas or a fixed seed, so a failing round trip can be repeated.
 */
#include "tests/sample_images.h"

#include <random>

#include "tests/image_fixture.h"

namespace testing_support {

std::vector<SampleImage> SampleImages() {
  std::vector<SampleImage> images;
  images.push_back({"zero", Bytes(kImageSize, 0)});

  Bytes fills(kImageSize);
  // Each 256-byte sector holds one value, 37 more than the last modulo 256: sector 7 gets 259 -
  // 256 = 3.
  for (size_t i = 0; i < fills.size(); ++i) fills[i] = static_cast<uint8_t>((i / 256) * 37);
  images.push_back({"fills", fills});

  const std::string text =
      "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG.   10 PRINT \"HELLO\"\r  20 GOTO 10\r";
  Bytes texty(kImageSize);
  for (size_t i = 0; i < texty.size(); ++i) texty[i] = static_cast<uint8_t>(text[(i * 7 / 5) % text.size()]);
  // 997 is no multiple of 256, so the blank runs start at shifting offsets and some cross a
  // sector's end.
  for (size_t i = 0; i < texty.size(); i += 997)
    std::fill_n(texty.begin() + i, std::min<size_t>(40, texty.size() - i), 0x20);
  images.push_back({"text", texty});

  std::mt19937 random(12345);
  Bytes noise(kImageSize);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  images.push_back({"random", noise});

  Bytes escapes(kImageSize, 0);
  for (size_t block = 0; block < 683; ++block) {
    auto e = static_cast<uint8_t>(block % 256);
    uint8_t* sector = escapes.data() + block * 256;
    size_t p = 0;
    sector[p++] = e;  // a lone escape byte: E, 1, E
    sector[p++] = static_cast<uint8_t>(e + 1);
    // At most 199 copies (e = 255 gives 55), so p is at most 209 when the tail starts.
    for (size_t n = e % 200; n > 0; --n) sector[p++] = e;  // E copies of E: E, E, E
    sector[p++] = static_cast<uint8_t>(e + 2);
    for (int n = 0; n < 6; ++n) sector[p++] = static_cast<uint8_t>(e + 3);
    sector[p++] = static_cast<uint8_t>(e ^ 0x80);
    for (; p < 250; ++p) sector[p] = static_cast<uint8_t>(0x55 + (p / 16));
  }
  images.push_back({"every-escape", escapes, true});

  Bytes blank = BlankImage();
  images.push_back({"formatted", blank});
  return images;
}

}  // namespace testing_support
