#include "host/files.h"
#include "host/files_platform.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>

namespace host {

// What both platforms build on their own opens, reads and writes.

void OpenExisting(std::string_view name, File& file, Site site) {
  if (int error = TryOpenExisting(name, file); error != 0) FatalIoError(error, site, name);
}

namespace {

void RequireOpen(const File& file, Site site) {
  if (!file.IsOpen()) FatalIoError(kFileNotOpen, site, file.name);
}

// Reads until size bytes came or the file ended; from the offset when one is given.
// On a regular file a read that comes back short has met the end: no extra read is
// made to learn it.
size_t ReadFrom(File& file, void* buffer, size_t size, const uint64_t* offset, Site site) {
  RequireOpen(file, site);
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    uint64_t at = offset != nullptr ? *offset + done : 0;
    long long n = platform::ReadSome(file, out + done, size - done, offset != nullptr ? &at : nullptr);
    if (n < 0) FatalIoError(static_cast<int>(-1 - n), site, file.name);
    if (n == 0) break;
    done += static_cast<size_t>(n);
    if (file.regular) break;
  }
  return done;
}

// Writes all of data; a write that moves nothing (a full disk) is error 101.
void WriteFrom(File& file, const void* data, size_t size, const uint64_t* offset, Site site) {
  RequireOpen(file, site);
  const auto* in = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    uint64_t at = offset != nullptr ? *offset + done : 0;
    long long n = platform::WriteSome(file, in + done, size - done, offset != nullptr ? &at : nullptr);
    if (n < 0) FatalIoError(static_cast<int>(-1 - n), site, file.name);
    if (n == 0) FatalIoError(kShortWrite, site, file.name);
    done += static_cast<size_t>(n);
  }
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (IsOpen()) platform::CloseQuietly(*this);
    handle = other.handle;
    regular = other.regular;
    size = other.size;
    identity = other.identity;
    name = std::move(other.name);
    other.handle = kNone;
  }
  return *this;
}

File::~File() {
  if (IsOpen()) platform::CloseQuietly(*this);
}

bool SameFile(const File& a, const File& b) {
  return a.identity.known && b.identity.known && a.identity.volume == b.identity.volume &&
         a.identity.number == b.identity.number;
}

size_t PeekAt(const File& file, uint64_t offset, void* buffer, size_t size) {
  if (!file.IsOpen()) return 0;
  long long got = platform::ReadSome(file, buffer, size, &offset);
  return got > 0 ? static_cast<size_t>(got) : 0;
}

size_t ReadUpTo(File& file, void* buffer, size_t size, Site site) {
  return ReadFrom(file, buffer, size, nullptr, site);
}

void WriteExact(File& file, const void* data, size_t size, Site site) {
  WriteFrom(file, data, size, nullptr, site);
}

void ReadExactAt(File& file, uint32_t offset, void* buffer, size_t size, Site site) {
  uint64_t at = offset;
  if (ReadFrom(file, buffer, size, &at, site) != size) FatalIoError(kReadPastEnd, site, file.name);
}

void WriteExactAt(File& file, uint32_t offset, const void* data, size_t size, Site site) {
  uint64_t at = offset;
  WriteFrom(file, data, size, &at, site);
}

void ReadExact(File& file, void* buffer, size_t size, Site site) {
  if (ReadUpTo(file, buffer, size, site) != size) FatalIoError(kReadPastEnd, site, file.name);
}

std::string LockWaitNotice(std::string_view name) {
  return std::string(name) + " is in use by another program: waiting until it is done (Ctrl-C stops)";
}

std::string DeviceRefusal(std::string_view name) {
  return "ERROR: " + std::string(name) + " is a device, not a file";
}

uint64_t ReadToEnd(File& file, size_t keep, std::vector<uint8_t>& bytes, Site site) {
  if (file.regular) {
    bytes = ReadFromStart(file, keep, site);
    return std::max<uint64_t>(file.size, bytes.size());
  }
  constexpr size_t kChunk = size_t{64} * 1024;
  bytes.clear();
  uint64_t total = 0;
  std::vector<uint8_t> chunk(kChunk);
  for (size_t got; (got = ReadUpTo(file, chunk.data(), chunk.size(), site)) > 0;) {
    size_t kept = std::min(got, keep - std::min(keep, bytes.size()));
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(kept));
    total += got;
  }
  return total;
}

namespace {

// The files a tool has made in this run and not yet finished, for a signal handler
// (or, on Windows, the console's control thread) to remove. A name is stored whole
// in a node of its own before the node is published, so that whoever removes the
// files never meets a name half stored, nor the name of a file finished before. A
// node never moves once made, so there is no limit on their number; the first few
// come from a small table, since a run seldom makes more at once (diskzip's four
// parts), which keeps the heap out of it. Every change of the list is one step that
// no stop splits (platform::ListChange): on Windows the control thread waits for it,
// so it never walks nodes being given back.
struct Unfinished {
  std::string name;
  const Unfinished* next = nullptr;
};
std::atomic<const Unfinished*> g_unfinished{nullptr};
static_assert(std::atomic<const Unfinished*>::is_always_lock_free,
              "a handler may only use lock-free atomics");

constexpr size_t kTabled = 4;
std::array<Unfinished, kTabled> g_table;
size_t g_tabled = 0;  // the table's nodes taken since the files were last finished
// The nodes beyond the table, held here and nowhere a handler looks.
std::vector<std::unique_ptr<Unfinished>> g_more;

// Taken nodes are never published ones: the table is given back only once the list
// that holds them is gone.
void Publish(std::string_view name) {
  Unfinished* node =
      g_tabled < kTabled ? &g_table[g_tabled++] : g_more.emplace_back(std::make_unique<Unfinished>()).get();
  node->name = name;
  node->next = g_unfinished.load();
  g_unfinished.store(node);
}

void ForgetAll() {
  g_unfinished.store(nullptr);
  g_more.clear();
  g_tabled = 0;
}

// A change of the list, held as one step.
class ListChange {
 public:
  ListChange() { platform::BeginListChange(); }
  ~ListChange() { platform::EndListChange(); }
  ListChange(const ListChange&) = delete;
  ListChange& operator=(const ListChange&) = delete;
};

}  // namespace

void RemoveIfUnfinished(std::string_view name) {
  ListChange change;
  Publish(name);
}

void FinishedFiles() {
  ListChange change;
  ForgetAll();
}

void ReplaceUnfinishedFiles(std::span<const std::string> names) {
  ListChange change;
  ForgetAll();
  for (const std::string& name : names) Publish(name);
}

void RemoveUnfinishedFiles() {
  platform::BeginListRemoval();
  // Taken first: a second end (a signal during a fatal error's report) finds none.
  for (const Unfinished* node = g_unfinished.exchange(nullptr); node != nullptr; node = node->next) {
    platform::RemoveFile(node->name.c_str());
  }
  platform::EndListRemoval();
}

bool CreateNew(std::string_view name, File& file, Site site) {
  int error = platform::TryCreateNew(name, file);
  if (error == kFileExistsError) return false;
  if (error != 0) FatalIoError(error, site, name);
  return true;
}

int CreateNewUnfinished(std::string_view name, File& file) {
  ListChange change;
  int error = platform::TryCreateNew(name, file);
  if (error == 0) Publish(name);
  return error;
}

std::vector<uint8_t> ReadFromStart(File& file, size_t limit, Site site) {
  RequireOpen(file, site);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(file.size, limit)));
  if (bytes.empty()) return bytes;
  bytes.resize(ReadUpTo(file, bytes.data(), bytes.size(), site));
  return bytes;
}

}  // namespace host
