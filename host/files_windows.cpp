#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/files.h"
#include "host/files_platform.h"
#include "host/wide_windows.h"

namespace host {
namespace {

// Every sharing mode: IMGPUT keeps the image open while it writes the BAM through a
// second open, and a half-made file is removed while the tool still holds it (it goes
// when the handle does).
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kMostPerCall = 0x40000000;

HANDLE Handle(const File& file) {
  return reinterpret_cast<HANDLE>(file.handle);
}

int LastError() {
  return ErrorNumberFor(static_cast<int>(GetLastError()));
}

void RequireOpen(const File& file, Site site) {
  if (!file.IsOpen()) FatalIoError(kFileNotOpen, site, file.name);
}

void Adopt(File& file, std::string_view name, HANDLE handle, bool regular, uint64_t size) {
  file = File();
  file.name = name;
  file.handle = reinterpret_cast<intptr_t>(handle);
  file.regular = regular;
  file.size = size;
}

// Opens an existing file and learns what it is; 0 or the error number. A folder is
// refused, and so is a read-only file when writing was asked for: the attribute is
// tested on the open handle, since an open for writing does not always fail on one.
int OpenChecked(std::string_view name, DWORD access, File& file) {
  std::string path(name);
  HANDLE handle = CreateFileW(windows::WidePath(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    bool is_disk = GetFileType(handle) == FILE_TYPE_DISK;
    if (is_disk) {
      int error = LastError();
      CloseHandle(handle);
      return error;
    }
    Adopt(file, name, handle, false, 0);  // a device or a pipe
    return 0;
  }
  bool read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      ((access & GENERIC_WRITE) != 0 && read_only)) {
    CloseHandle(handle);
    return kAccessDenied;
  }
  Adopt(file, name, handle, true, (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  file.identity = {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                   true};
  return 0;
}

constexpr Site kSiteLock{0x0002, 0x0031};
// How long a run waits for another's lock before it says so: 10 tries 50 ms apart.
constexpr int kQuietLockTries = 10;
constexpr DWORD kLockTryMilliseconds = 50;

// The lock is one byte far past the end of any image, as databases do it: the tool's
// own handles for each transfer are never blocked by it.
OVERLAPPED LockPlace() {
  OVERLAPPED place{};
  place.OffsetHigh = 0x40000000;
  return place;
}

// The handles that hold a lock. The system lets go of a lock left on a handle that is
// closed, or on a process that ends, only in its own time ("depending on available
// system resources"), so the next run of a script could find the image still locked
// and wait: each lock is undone before its handle is closed or the process ends. Only
// the main thread takes and undoes locks.
std::vector<HANDLE> g_locked;

// Every lock the handle holds: a shared lock taken twice is two.
void Unlock(HANDLE handle) {
  for (auto held = std::find(g_locked.begin(), g_locked.end(), handle); held != g_locked.end();
       held = std::find(g_locked.begin(), g_locked.end(), handle)) {
    g_locked.erase(held);
    OVERLAPPED place = LockPlace();
    UnlockFileEx(handle, 0, 1, 0, &place);
  }
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

int TryOpenExisting(std::string_view name, File& file) {
  return OpenChecked(name, GENERIC_READ | GENERIC_WRITE, file);
}

int TryOpenForReading(std::string_view name, File& file) {
  return OpenChecked(name, GENERIC_READ, file);
}

void OpenForReading(std::string_view name, File& file, Site site) {
  if (int error = OpenChecked(name, GENERIC_READ, file); error != 0) FatalIoError(error, site, name);
}

void CreateEmpty(std::string_view name, File& file, Site site) {
  std::string path(name);
  DWORD attributes = GetFileAttributesW(windows::WidePath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    FatalIoError(kAccessDenied, site, name);
  }
  // Emptied only once it is locked: another run may still be writing it.
  HANDLE handle = CreateFileW(windows::WidePath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) FatalIoError(LastError(), site, name);
  Adopt(file, name, handle, true, 0);
  LockFile(file, kExclusiveLock);
  if (!SetEndOfFile(handle)) FatalIoError(LastError(), site, name);
}

// At once when no other run holds the image; else a few tries over half a second, then
// a notice on standard error, and the wait goes on until the other run lets go (Ctrl-C
// ends it on the control thread). A pipe, a device, a folder or a file system that
// keeps no locks leaves the file unlocked; any other failure, the wait's too, ends the
// run before anything is written, as a run that went on unlocked could write the image
// together with another.
void LockFile(const File& file, LockKind kind) {
  if (!file.IsOpen()) return;
  const DWORD flags = kind == kExclusiveLock ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  for (int tries = 0;; ++tries) {
    const bool waiting = tries > kQuietLockTries;
    OVERLAPPED place = LockPlace();
    if (LockFileEx(Handle(file), flags | (waiting ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0, 1, 0, &place)) {
      g_locked.push_back(Handle(file));
      return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION) {
      if (tries < kQuietLockTries) {
        Sleep(kLockTryMilliseconds);
      } else if (tries == kQuietLockTries) {
        WriteNotice(LockWaitNotice(file.name));
      }
      continue;
    }
    if (!file.regular || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return;
    FatalIoError(ErrorNumberFor(static_cast<int>(error)), kSiteLock, file.name);
  }
}

// A folder opens too, as on Linux: the first transfer then refuses it (error 5).
bool OpenForLocking(std::string_view name, File& file) {
  std::string path(name);
  HANDLE handle = CreateFileW(windows::WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  Adopt(file, name, handle, false, 0);
  return true;
}

bool MoveToName(std::string_view from, std::string_view to, bool replace, Site site) {
  std::string source(from);
  std::string target(to);
  if (!replace) {
    // A second name for the file, which no entry of any kind under the name lets
    // through (also a link whose target is gone), then the first name removed; a file
    // system that keeps no second names (FAT) gets a move, which does not replace
    // either.
    if (CreateHardLinkW(windows::WidePath(target).c_str(), windows::WidePath(source).c_str(), nullptr)) {
      if (!DeleteFileW(windows::WidePath(source).c_str())) FatalIoError(LastError(), site, to);
      return true;
    }
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
    if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED)
      FatalIoError(ErrorNumberFor(static_cast<int>(error)), site, to);
  }
  DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(windows::WidePath(source).c_str(), windows::WidePath(target).c_str(), flags)) return true;
  DWORD error = GetLastError();
  if (!replace && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)) return false;
  FatalIoError(ErrorNumberFor(static_cast<int>(error)), site, to);
}

void Close(File& file, Site site) {
  RequireOpen(file, site);
  HANDLE handle = Handle(file);
  file.handle = File::kNone;
  Unlock(handle);
  if (!CloseHandle(handle)) FatalIoError(LastError(), site, file.name);
}

void SyncData(const File& file, Site site) {
  RequireOpen(file, site);
  if (FlushFileBuffers(Handle(file))) return;
  DWORD error = GetLastError();
  if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION) return;  // a pipe or a console
  FatalIoError(ErrorNumberFor(static_cast<int>(error)), site, file.name);
}

// cppcheck-suppress constParameter ; the one interface of both platforms takes the file to change
void Seek(File& file, uint32_t offset, Site site) {
  RequireOpen(file, site);
  LARGE_INTEGER to;
  to.QuadPart = offset;
  if (!SetFilePointerEx(Handle(file), to, nullptr, FILE_BEGIN)) FatalIoError(LastError(), site, file.name);
}

namespace platform {

int TryCreateNew(std::string_view name, File& file) {
  std::string path(name);
  HANDLE handle = CreateFileW(windows::WidePath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return kFileExistsError;
    // A folder of that name: CREATE_NEW reports it as access denied.
    if (error == ERROR_ACCESS_DENIED &&
        GetFileAttributesW(windows::WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
      return kFileExistsError;
    return ErrorNumberFor(static_cast<int>(error));
  }
  Adopt(file, name, handle, true, 0);
  return 0;
}

// A folder's handle, opened for writing with backup semantics, takes a flush of its
// entries; a folder or file system that refuses it is passed by, as a move made with
// MOVEFILE_WRITE_THROUGH is on the medium already.
void SyncFolder(const std::string& folder, Site /*site*/) {
  const std::string path = folder.empty() ? "." : folder;
  HANDLE handle = CreateFileW(windows::WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  FlushFileBuffers(handle);
  CloseHandle(handle);
}

namespace {
// Held by a change of the unfinished files and by their removal, which the control
// thread makes; a thread may take it again while it holds it (a fatal error's
// removal inside a change).
struct ListLock {
  ListLock() { InitializeCriticalSection(&section); }
  CRITICAL_SECTION section;
};
ListLock g_list_lock;
}  // namespace

void BeginListChange() {
  EnterCriticalSection(&g_list_lock.section);
}
void EndListChange() {
  LeaveCriticalSection(&g_list_lock.section);
}
void BeginListRemoval() {
  EnterCriticalSection(&g_list_lock.section);
}
void EndListRemoval() {
  LeaveCriticalSection(&g_list_lock.section);
}

void CloseQuietly(const File& file) {
  Unlock(Handle(file));
  CloseHandle(Handle(file));
}

void UnlockAll() {
  while (!g_locked.empty()) Unlock(g_locked.back());
}

void RemoveFile(const char* name) {
  DeleteFileW(windows::WidePath(name).c_str());
}

// The end of a file, or of a pipe whose writer has gone, is 0 bytes.
long long ReadSome(const File& file, void* buffer, size_t size, const uint64_t* offset) {
  DWORD got = 0;
  OVERLAPPED at = offset != nullptr ? At(*offset) : OVERLAPPED{};
  DWORD ask = static_cast<DWORD>(std::min<size_t>(size, kMostPerCall));
  if (!ReadFile(Handle(file), buffer, ask, &got, offset != nullptr ? &at : nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    return -1 - ErrorNumberFor(static_cast<int>(error));
  }
  return got;
}

long long WriteSome(const File& file, const void* data, size_t size, const uint64_t* offset) {
  DWORD written = 0;
  OVERLAPPED at = offset != nullptr ? At(*offset) : OVERLAPPED{};
  DWORD ask = static_cast<DWORD>(std::min<size_t>(size, kMostPerCall));
  if (!WriteFile(Handle(file), data, ask, &written, offset != nullptr ? &at : nullptr))
    return -1 - LastError();
  return written;
}

}  // namespace platform

const char kFolderSeparator = '\\';

bool EndsFolderPart(char c) {
  return c == '\\' || c == '/' || c == ':';
}

bool IsReservedInFileName(char c) {
  return std::strchr("\\/:*?\"<>|", c) != nullptr && c != '\0';
}

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string UpperCaseAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  return upper;
}

// A name part that Windows resolves to a device, whatever its extension, once the
// blanks and dots that end it are dropped ("CON .PRG" and "nul . " are devices). The
// serial and printer ports take the digits 0 to 9 and the superscripts 1 to 3.
bool NamesADevice(std::string_view name_part) {
  std::string base = UpperCaseAscii(name_part.substr(0, name_part.find('.')));
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(std::begin(kDevices), std::end(kDevices), base) != std::end(kDevices)) return true;
  if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
  std::string_view number = std::string_view(base).substr(3);
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

// A path into the system's device namespace: everything behind \\.\ (or //./), and
// behind \\?\ or \??\ whatever is not a drive's folder, a share or a volume's folder
// (\\?\GLOBALROOT\Device\Null, \??\GLOBALROOT\Device\Null, \\?\C: the volume itself).
bool InDeviceNamespace(std::string_view path) {
  if (path.size() < 4 || !IsSeparator(path[0]) || !IsSeparator(path[3])) return false;
  // \??\ is the system's own name for the same namespace as \\?\, which the file calls
  // pass on as they stand.
  const bool object_namespace = path[1] == '?' && path[2] == '?';
  if (!IsSeparator(path[1]) && !object_namespace) return false;
  if (path[2] == '.') return true;
  if (path[2] != '?') return false;
  std::string_view rest = path.substr(4);
  const std::string upper = UpperCaseAscii(rest.substr(0, 7));
  bool drive = rest.size() >= 3 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':' &&
               IsSeparator(rest[2]);
  bool share = upper.starts_with("UNC") && rest.size() > 3 && IsSeparator(rest[3]);
  bool volume = upper == "VOLUME{" && rest.find('}') != std::string_view::npos &&
                rest.find('}') + 1 < rest.size() && IsSeparator(rest[rest.find('}') + 1]);
  return !drive && !share && !volume;
}

}  // namespace

std::string SafeFileName(std::string name) {
  std::replace_if(name.begin(), name.end(), IsReservedInFileName, '_');
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.back() = '_';
  if (NamesADevice(name)) name.insert(name.begin(), '_');
  return name;
}

// The last part of the path, behind its folders and a drive's "C:", is cut at its
// first ':', where a stream's name would start ("NUL:", "nul:x.d64", "nul::$DATA").
bool IsDevice(std::string_view name) {
  if (InDeviceNamespace(name)) return true;
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
    name.remove_prefix(2);
  size_t part = name.size();
  while (part > 0 && !IsSeparator(name[part - 1])) --part;
  std::string_view last = name.substr(part);
  return NamesADevice(last.substr(0, last.find(':')));
}

// Letter case as NTFS folds it: the system's upper-casing without the rules of a
// language, one UTF-16 unit for one.
std::string CaseFoldedName(std::string_view name) {
  std::wstring wide = windows::Wide(name);
  if (wide.empty()) return {};
  std::wstring upper(wide.size(), L'\0');
  int count =
      LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                    upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (count <= 0) return UpperCaseAscii(name);
  upper.resize(static_cast<size_t>(count));
  return windows::Narrow(upper);
}

NameUse UseOfName(std::string_view name) {
  if (IsDevice(name)) return NameUse::kDevice;
  return Exists(name) ? NameUse::kTaken : NameUse::kFree;
}

bool IsFolder(std::string_view name) {
  DWORD attributes = GetFileAttributesW(windows::WidePath(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(std::string_view name) {
  return GetFileAttributesW(windows::WidePath(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SameFileAsAny(std::string_view name, std::span<const std::string> others) {
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE handle = CreateFileW(windows::WidePath(path).c_str(), 0, kShareAll | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION mine;
  if (!identity(std::string(name), mine)) return false;
  for (const std::string& other : others) {
    BY_HANDLE_FILE_INFORMATION theirs;
    if (identity(other, theirs) && theirs.dwVolumeSerialNumber == mine.dwVolumeSerialNumber &&
        theirs.nFileIndexHigh == mine.nFileIndexHigh && theirs.nFileIndexLow == mine.nFileIndexLow) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> UnstorableNameRefusal(const std::string& name) {
  std::string_view path(name);
  if (path.starts_with("\\\\?\\") || path.starts_with("//?/") || path.starts_with("\\??\\"))
    path.remove_prefix(4);
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
    path.remove_prefix(2);
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>|?*\"", c) != nullptr) {
      return "ERROR: " + name + " holds a character Windows does not allow in a name";
    }
  }
  if (path.find(':') != std::string_view::npos) {
    return "ERROR: " + name + ": a ':' after the drive names a stream of a file, not a file";
  }
  size_t separator = path.find_last_of("\\/");
  std::string_view last = separator == std::string_view::npos ? path : path.substr(separator + 1);
  if (!last.empty() && last != "." && last != ".." && (last.back() == '.' || last.back() == ' ')) {
    return "ERROR: " + name + " ends in a dot or a blank, which Windows drops from a name";
  }
  return std::nullopt;
}

}  // namespace host
