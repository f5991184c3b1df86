#pragma once
// Host files by name: open an existing file, create a file, close, position, read and
// write. Every operation that takes a Site ends the run as a fatal I/O error when it
// fails; the Try forms report the error number instead.
//
// Opening an existing file for the tools' own work asks for reading and writing, and
// fails with error 5 for a read-only file (owner-write bit clear, also when running as
// root) or a directory. Tools that only read a file open it for reading only. Names
// are used whole; a name the host refuses as too long is error 3.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/io_error.h"

namespace host {

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept
      : handle(other.handle),
        regular(other.regular),
        size(other.size),
        identity(other.identity),
        name(std::move(other.name)) {
    other.handle = kNone;
  }
  File& operator=(File&& other) noexcept;
  ~File();  // closes a file left open by an early end, without a check

  bool IsOpen() const { return handle != kNone; }

  // The operating system's handle and what the open learnt about the file; for the
  // host layer's own use.
  static constexpr intptr_t kNone = -1;
  intptr_t handle = kNone;
  bool regular = false;  // a read that comes back short has met the end of the file
  uint64_t size = 0;     // the length the open found
  // Which file it is, whatever name or link led to it: the volume and the file's
  // number there, as the open of an existing file learnt them (none for a pipe or a
  // device on Windows, nor for a file the tool creates).
  struct Identity {
    uint64_t volume = 0;
    uint64_t number = 0;
    bool known = false;
  } identity;
  std::string name;  // the name it was opened by, for a runtime error's line
};

// True when two open files are one file (by two names or a link, too), as their opens
// learnt it: no further call to the system.
bool SameFile(const File& a, const File& b);

// Opens an existing file for reading and writing; 0 or the error number.
int TryOpenExisting(std::string_view name, File& file);
void OpenExisting(std::string_view name, File& file, Site site);
// Opens an existing file for reading only: a read-only file or medium is fine, a
// directory is error 5.
void OpenForReading(std::string_view name, File& file, Site site);
// The same; 0 or the error number.
int TryOpenForReading(std::string_view name, File& file);

// Creates the file or empties an existing one, for writing. A read-only file or a
// directory of that name gives error 5 and is left as it is. The file is locked for
// writing (see LockFile) before it is emptied, so that two runs never write one
// image at once.
void CreateEmpty(std::string_view name, File& file, Site site);
// Creates a new file for writing: true. False when anything stands under that name
// already (also a symbolic link, which is never followed); any other failure is a
// fatal I/O error.
bool CreateNew(std::string_view name, File& file, Site site);
// The same, and the new file is unfinished (see RemoveIfUnfinished) from the same
// step on, which no stop splits: a stop removes it or finds no file. 0, or
// kFileExistsError when anything stands under the name, or the error number.
int CreateNewUnfinished(std::string_view name, File& file);

void Close(File& file, Site site);

// Gives a finished file its name, in one step: a run that ends at any moment leaves
// either the old file under that name or the new one. With replace, a file under
// the name is replaced; without, true only when the name was free (false leaves both
// files as they were). Any other failure is a fatal I/O error.
bool MoveToName(std::string_view from, std::string_view to, bool replace, Site site);
// Puts what was written to the file on the medium before it returns, so that a write
// made after it never reaches the disk first: the order the change tools rely on
// holds against a power loss too. A file that cannot be synced (a pipe, a device) is
// passed by.
void SyncData(const File& file, Site site);

// Advisory locks among the tools' own runs: a run that changes an image holds an
// exclusive lock on it for the whole run, a run that reads one a shared lock for its
// read; a second lock that conflicts waits for the first to go. The lock goes with the
// file's close (or the process's end). A file on a file system that keeps no locks
// stays unlocked; any other failure to lock is a fatal I/O error. A run that has
// waited a moment says so on standard error (LockWaitNotice), then waits on; Ctrl-C
// still ends it.
std::string LockWaitNotice(std::string_view name);
enum LockKind { kSharedLock, kExclusiveLock };
void LockFile(const File& file, LockKind kind);
// Opens an existing file (a folder too) for reading only, to hold a lock on it, with
// no look at what it is: true. False when it cannot be opened; TryOpenForReading then
// tells why.
bool OpenForLocking(std::string_view name, File& file);

// A file the tool has just created for itself, that is half made until the tool says
// it is finished: a run that ends before that (a fatal I/O error, Ctrl-C) removes it,
// so that the same command can simply be run again.
void RemoveIfUnfinished(std::string_view name);
// Every file named so far is finished: none is removed any more.
void FinishedFiles();
// The unfinished files are these from now on, in one step.
void ReplaceUnfinishedFiles(std::span<const std::string> names);
// Removes the unfinished files; for the ends of a run (safe in a signal handler).
void RemoveUnfinishedFiles();
// Sets the position to a byte offset from the start; a position past the end is allowed.
void Seek(File& file, uint32_t offset, Site site);
// Reads up to size bytes and returns how many came; fewer only at the end of the file.
size_t ReadUpTo(File& file, void* buffer, size_t size, Site site);
// Reads up to size bytes from a byte offset (from the file's start), in one read; how
// many came. None when it cannot be read at all (a folder): the steps that use the file
// then report why. The file's own position is not used.
size_t PeekAt(const File& file, uint64_t offset, void* buffer, size_t size);
inline size_t PeekStart(const File& file, void* buffer, size_t size) {
  return PeekAt(file, 0, buffer, size);
}
// Reads exactly size bytes; fewer is error 100.
void ReadExact(File& file, void* buffer, size_t size, Site site);
// Writes exactly size bytes; a write cut short (full disk, size limit) is error 101.
void WriteExact(File& file, const void* data, size_t size, Site site);
// The same at a byte offset, moving and transferring in one step; the file's own
// position is not used. A position past the end is allowed: a write there extends the
// file, a read there is error 100.
void ReadExactAt(File& file, uint32_t offset, void* buffer, size_t size, Site site);
void WriteExactAt(File& file, uint32_t offset, const void* data, size_t size, Site site);
// Reads a file just opened from its start in one read: its length as the open found
// it, at most limit bytes (fewer when it has shrunk since).
std::vector<uint8_t> ReadFromStart(File& file, size_t limit, Site site);
// Reads a file just opened to its end, whatever it is (a pipe too), keeping at most
// keep bytes: a regular file in one read of the length the open found. Returns the
// length of the whole file.
uint64_t ReadToEnd(File& file, size_t keep, std::vector<uint8_t>& bytes, Site site);

// The separator the host puts between a folder and a name: '/' on Linux, '\' on
// Windows (where a \\?\ path takes no other).
extern const char kFolderSeparator;
// True for a byte that ends the folder part of a path: '/' on Linux; '\', '/' and the
// ':' of a drive prefix on Windows.
bool EndsFolderPart(char c);
// True for a byte that a file name of the host cannot hold as itself: on Linux '/',
// on Windows also '\' and : * ? " < > |.
bool IsReservedInFileName(char c);
// A name that names a plain file in the current folder and nothing else: every
// reserved byte made '_'; on Windows also a device's name (CON, NUL, COM1, ...) given
// a leading '_', and a trailing dot or blank, which the system would drop, made '_'.
std::string SafeFileName(std::string name);

// A name as the host compares names: letter case folded where the host ignores it
// (Windows), else the name itself.
std::string CaseFoldedName(std::string_view name);

// True when the name is a device rather than a file: on Windows one of the names the
// system keeps for devices (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, COM and LPT
// with a superscript 1 to 3, CONIN$, CONOUT$, in any case, with any extension, after
// the trailing blanks and dots the system drops, also followed by ':' and a stream's
// name), in any folder, and every path into the device namespace: one that starts
// with \\.\ or //./, and one that starts with \\?\ and leads to no drive's folder or
// share; on Linux an existing device node.
bool IsDevice(std::string_view name);
// The refusal of a device as a file a tool would create or write.
std::string DeviceRefusal(std::string_view name);
// The refusal of a name the host cannot store as given, for a file a tool would
// create, or nothing: on Windows a name that holds a character Windows does not allow
// (< > | ? * " or a control character), a ':' after the drive (a stream of a file,
// not a file), or a name that ends in a dot or a blank, which Windows drops; on Linux
// none.
std::optional<std::string> UnstorableNameRefusal(const std::string& name);

// What stands under a name, from one look that follows no link: nothing, a device (as
// IsDevice tells it), or anything else.
enum class NameUse { kFree, kDevice, kTaken };
NameUse UseOfName(std::string_view name);

// True when the name is a folder.
bool IsFolder(std::string_view name);

// True when something (any kind of entry, a dangling link too) stands under the name.
bool Exists(std::string_view name);
// True when name exists and is the same file as one of the others (also through
// links); name is looked up once, the others until one matches.
bool SameFileAsAny(std::string_view name, std::span<const std::string> others);

}  // namespace host
