#include "host/whole_file.h"

#include <algorithm>
#include <vector>

#include "host/dir_search.h"
#include "host/files.h"
#include "host/files_platform.h"

namespace host {
namespace {

// The longest piece of the final name a temporary name carries: enough to tell whose
// it is, short enough that the temporary name is never too long where the final one
// is not.
constexpr size_t kNameInTemporary = 64;

// Cut at a character's start, never inside a UTF-8 sequence.
std::string_view Shortened(std::string_view name) {
  if (name.size() <= kNameInTemporary) return name;
  size_t cut = kNameInTemporary;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

// ".new-N-NAME" in the final name's folder: hidden from Linux's listings and from
// every pattern that matches the final name's extension.
std::string TemporaryName(const std::string& name, int number) {
  return std::string(DirectoryPart(name)) + ".new-" + std::to_string(number) + "-" +
         std::string(Shortened(NamePart(name)));
}

std::string TakenRefusal(const std::string& name, const WholeFileWrite& how) {
  return "ERROR: " + name + " already exists" + std::string(how.taken_note);
}

struct Made {
  std::string temporary;
  std::string name;
};

// Created exclusively under a free temporary name and, in the same step, made
// unfinished: a stop at any moment removes it.
Made CreateTemporary(const std::string& name, File& file, Site site) {
  for (int number = 1;; ++number) {
    std::string temporary = TemporaryName(name, number);
    int error = CreateNewUnfinished(temporary, file);
    if (error == kFileExistsError) continue;
    if (error != 0) FatalIoError(error, site, name);
    file.name = name;  // what a failing write or close reports
    return {temporary, name};
  }
}

}  // namespace

std::optional<std::string> NewNameRefusal(const std::string& name, const WholeFileWrite& how) {
  const NameUse use = UseOfName(name);  // one look, which follows no link
  if (use == NameUse::kDevice) return DeviceRefusal(name);
  if (std::optional<std::string> refusal = UnstorableNameRefusal(name)) return refusal;
  if (!how.replace && use == NameUse::kTaken) return TakenRefusal(name, how);
  return std::nullopt;
}

std::optional<std::string> WriteWholeFiles(std::span<const WholeFile> files, const WholeFileWrite& how,
                                           bool names_checked) {
  for (const WholeFile& file : files) {
    if (names_checked) break;
    if (std::optional<std::string> refusal = NewNameRefusal(file.name, how)) return refusal;
  }
  std::vector<Made> made;
  for (const WholeFile& whole : files) {
    File file;
    made.push_back(CreateTemporary(whole.name, file, how.sites.create));
    WriteExact(file, whole.bytes.data(), whole.bytes.size(), how.sites.write);
    // On the medium before it takes its name: a power loss never leaves a file under
    // the name whose bytes did not arrive.
    SyncData(file, how.sites.sync);
    Close(file, how.sites.close);
  }
  // Into place one after the other. A set of files is whole only when each is in
  // place: until the last is, a stop removes the ones moved before it too (never a
  // file replaced, nor one another program put under a name: a move without
  // replacing leaves that where it is).
  std::vector<std::string> folders;
  for (size_t n = 0; n < made.size(); ++n) {
    if (!MoveToName(made[n].temporary, made[n].name, how.replace, how.sites.move)) {
      RemoveUnfinishedFiles();
      return TakenRefusal(made[n].name, how);
    }
    std::vector<std::string> unfinished;
    for (size_t later = n + 1; later < made.size(); ++later) unfinished.push_back(made[later].temporary);
    if (!how.replace && n + 1 < made.size()) {
      for (size_t before = 0; before <= n; ++before) unfinished.push_back(made[before].name);
    }
    ReplaceUnfinishedFiles(unfinished);
    std::string folder(DirectoryPart(made[n].name));
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  // The new names on the medium too, once for each folder.
  for (const std::string& folder : folders) platform::SyncFolder(folder, how.sites.sync);
  return std::nullopt;
}

std::optional<std::string> WriteWholeFile(const std::string& name, std::span<const uint8_t> bytes,
                                          const WholeFileWrite& how, bool name_checked) {
  const WholeFile file{name, bytes};
  return WriteWholeFiles(std::span<const WholeFile>(&file, 1), how, name_checked);
}

}  // namespace host
