#pragma once
// Containers and images with the files they carry, built in code for the tests and the
// fuzz seeds: T64 archives, P00-family containers, and images holding every kind of
// file IMGCOPY rebuilds (relative files with side sectors, GEOS VLIR and sequential
// files with their info blocks).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/image_fixture.h"

namespace testing_support {

struct TapeFile {
  std::string name;
  Bytes data;           // without the load address
  uint8_t kind = 1;     // 1 a file, 0 free, 3 a snapshot
  uint8_t type = 0x82;  // the C64 type stored
  uint16_t load = 0x0801;
  std::optional<uint16_t> end;     // load + the data's length unless given
  std::optional<uint32_t> offset;  // after the previous file's data unless given
};

// A T64 archive of the files, in order, the data after the directory; the used count
// is the number of files (kind 1) unless given.
Bytes TapeArchive(const std::string& tape_name, const std::vector<TapeFile>& files,
                  std::optional<uint16_t> used = std::nullopt);

// A P00-family container's bytes.
Bytes P00Container(const std::string& name, const Bytes& data, uint8_t record_length = 0);

// Data of a size, different for each seed.
Bytes Pattern(size_t size, uint8_t seed);

// An image with a file of every plain type: PRG, SEQ, USR, a DEL with data, a locked
// PRG and a relative file (record length 40) with its side sector.
Bytes TypesImage();

// An image with a GEOS VLIR file "GEOS APP" (records: 300 bytes, an empty one, one
// that does not exist, 100 bytes) and a sequential GEOS file "GEOS DOC" (400 bytes).
Bytes GeosImage();

}  // namespace testing_support
