/*
 * Decides whether a directory entry can be saved to the host, in which form and under what name.
 * SaveOfEntry reads the file or gives the reason to pass it by. HostName and ContainerBase turn
 * the C64 name into one a host accepts, and SaveNames keeps the names of a run apart by their
 * case-folded form. SavedStarts remembers the start blocks of saved files, so that a later entry
 * of 0 blocks at the same start is recognised.
 */
#include "containers/saved_file.h"

#include "cbmdisk/fs/holdings.h"
#include "cbmdisk/fs/shown_name.h"
#include "containers/p00.h"
#include "host/files.h"

namespace containers {

std::string PortableName(std::string_view shown) {
  if (shown.empty() || shown == "." || shown == "..") return "_";
  std::string name(shown);
  for (char& c : name) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  // A leading dot would hide the file on Linux (.._EVIL): it goes, as leading blanks do.
  for (char& c : name) {
    if (c != ' ' && c != '.') break;
    c = '_';
  }
  // Blanks and dots at the end go too, each for one '_', so the length stays the same.
  for (size_t i = name.size(); i > 0 && (name[i - 1] == ' ' || name[i - 1] == '.'); --i) name[i - 1] = '_';
  return name;
}

std::string HostName(const cbm::DirSlot& entry, cbm::TextStyle style) {
  // The terminal sequences around reverse glyphs would otherwise end up in the file name.
  style.reverse_video = false;
  std::string name = PortableName(cbm::ShownText(entry.Name(), style));
  // Dots at either end are already '_', so only one inside counts: GAME becomes GAME.prg, while
  // V1.5 gets no type added.
  if (name.find('.') == std::string::npos) {
    name += '.';
    for (char t : cbm::TypeName(entry.Type())) name += static_cast<char>(t >= 'A' && t <= 'Z' ? t + 0x20 : t);
  }
  return host::SafeFileName(name);
}

std::string ContainerBase(const cbm::DirSlot& entry, cbm::TextStyle style) {
  style.reverse_video = false;
  return PortableName(cbm::ShownText(entry.Name(), style));
}

bool IsGeosFile(const C64File& file) {
  return file.structure == Structure::kGeosSequential || file.structure == Structure::kGeosVlir;
}

EntrySave SaveOfEntry(const cbm::MemoryDisk& image, const cbm::DirSlot& entry, bool containers) {
  EntrySave save;
  if (cbm::IsPartition(image.kind(), entry)) {
    save.passed_by = "a partition is an area of the disk, not a file";
    return save;
  }
  if (!entry.Closed()) {
    save.passed_by = "the file was never closed";
    return save;
  }
  save.read = ReadFromImage(image, entry);
  const bool geos = IsGeosFile(save.read.file);
  // ReadFromImage falls back to a plain file here, which would hold the record block's bytes
  // instead of the records, so the entry is passed by.
  if (cbm::IsVlirFile(image, entry) && !geos) {
    save.passed_by = "a GEOS VLIR file with no valid info block or record block";
    return save;
  }
  // A GEOS file goes into a container whether or not containers were asked for; only other files
  // face the P00 limits.
  if (containers && !geos) save.passed_by = P00CannotHold(save.read.file);
  save.container = geos || containers;
  return save;
}

std::string SaveNames::Unique(const std::string& name) {
  std::string unique = name;
  size_t dot = name.rfind('.');
  // The insert both tests and reserves the name. A second GAME.prg becomes GAME (2).prg, a third
  // GAME (3).prg.
  for (int n = 2; !given_.insert(host::CaseFoldedName(unique)).second; ++n) {
    unique = name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
  }
  return unique;
}

bool SaveNames::Given(const std::string& name) const {
  return given_.contains(host::CaseFoldedName(name));
}

void SaveNames::Give(const std::string& name) {
  given_.insert(host::CaseFoldedName(name));
}

std::optional<std::string> SaveNames::Numbered(const std::string& base, uint8_t type,
                                               const std::function<bool(const std::string&)>& take) {
  for (unsigned number = 0; number < kP00MostNumbers; ++number) {
    std::string name = host::SafeFileName(base + P00Extension(type, number));
    // take is asked only about names not yet given, and a name it refuses is not reserved; the
    // next number is tried.
    if (Given(name) || !take(name)) continue;
    Give(name);
    return name;
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, unsigned>> SavedStarts::SameFileAs(const cbm::MemoryDisk& image,
                                                                        const cbm::DirSlot& entry) const {
  std::optional<uint16_t> start = image.geometry().BlockNumber(entry.First());
  // An entry that counts blocks of its own is never taken for another's file, even at the same
  // start.
  if (!start || entry.Blocks() != 0) return std::nullopt;
  auto found = saved_.find(*start);
  if (found == saved_.end()) return std::nullopt;
  return found->second;
}

void SavedStarts::Saved(const cbm::MemoryDisk& image, const cbm::DirSlot& entry, const std::string& quoted,
                        unsigned number) {
  std::optional<uint16_t> start = image.geometry().BlockNumber(entry.First());
  // The first entry saved from a start stays the one reported; later ones do not replace it.
  if (start) saved_.try_emplace(*start, quoted, number);
}

}  // namespace containers
