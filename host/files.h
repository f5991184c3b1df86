#pragma once
// Host files by name: open an existing file, create a file, close, position, read and
// write. Every operation that takes a Site ends the run as a fatal I/O error when it
// fails; the Try forms report the error number instead.
//
// Opening an existing file always asks for reading and writing, and fails with error 5
// for a read-only file (owner-write bit clear, also when running as root) or a
// directory. A name typed by the user is used up to its first 79 bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/io_error.h"

namespace host {

inline constexpr size_t kMaxNameLength = 79;

// The part of a typed file name or pattern that the tools use.
std::string_view CutName(std::string_view name);

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : fd_(other.fd_), regular_(other.regular_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  ~File();  // closes a file left open by an early end, without a check

  bool IsOpen() const { return fd_ >= 0; }

 private:
  friend int TryOpenPath(const std::string& path, File& file);
  friend void CreateFile(std::string_view name, File& file, Site site);
  friend void Close(File& file, Site site);
  friend void Seek(File& file, uint32_t offset, Site site);
  friend size_t ReadUpTo(File& file, void* buffer, size_t size, Site site);
  friend void WriteExact(File& file, const void* data, size_t size, Site site);
  int fd_ = -1;
  bool regular_ = false;  // a read that comes back short has met the end of the file
};

// Opens an existing file for reading and writing; 0 or the error number.
int TryOpenExisting(std::string_view name, File& file);
void OpenExisting(std::string_view name, File& file, Site site);
// The same for a path that a directory search produced: it is not cut.
int TryOpenPath(const std::string& path, File& file);
void OpenPath(const std::string& path, File& file, Site site);

// Creates the file or empties an existing one, for writing. A read-only file or a
// directory of that name gives error 5 and is left as it is.
void CreateFile(std::string_view name, File& file, Site site);

void Close(File& file, Site site);
// Sets the position to a byte offset from the start; a position past the end is allowed.
void Seek(File& file, uint32_t offset, Site site);
// Reads up to size bytes and returns how many came; fewer only at the end of the file.
size_t ReadUpTo(File& file, void* buffer, size_t size, Site site);
// Reads exactly size bytes; fewer is error 100.
void ReadExact(File& file, void* buffer, size_t size, Site site);
// Writes exactly size bytes; a write cut short (full disk, size limit) is error 101.
void WriteExact(File& file, const void* data, size_t size, Site site);

}  // namespace host
