#include "imgget/run.h"

#include <vector>

#include "d64/directory.h"
#include "d64/image_file.h"
#include "d64/shown_text.h"
#include "host/console.h"
#include "host/files.h"
#include "host/wildcard.h"

namespace imgget {
namespace {

constexpr host::Site kSiteCreateFile{0x0050, 0x0011};
constexpr host::Site kSiteWriteFile{0x0050, 0x0012};
constexpr host::Site kSiteCloseFile{0x0050, 0x0013};

bool Wanted(const std::string& shown, const host::CommandLine& command_line) {
  if (command_line.Count() < 2) return true;
  for (int n = 2; n <= command_line.Count(); ++n) {
    if (host::WildcardMatch(command_line.Word(n), shown)) return true;
  }
  return false;
}

// Copies one entry's file; false when it was refused or its chain is broken.
bool CopyOut(const d64::MemoryDisk& image, const d64::DirSlot& entry, bool quiet) {
  std::string name = HostName(entry);
  host::Write("   " + name + " - " + std::to_string(entry.Blocks()) + " blocks... ");
  d64::FileData data = d64::ReadFileData(image, entry.First());
  // Created exclusively: an existing file, or a link of that name, is never touched.
  host::File file;
  if (!host::CreateNew(name, file, kSiteCreateFile)) {
    host::WriteLine(" Not copied: a file of that name exists");
    return false;
  }
  host::RemoveIfUnfinished(name);
  if (!quiet) host::Write(std::string(data.chain.blocks, 'o'));
  if (!data.bytes.empty()) host::WriteExact(file, data.bytes.data(), data.bytes.size(), kSiteWriteFile);
  host::Close(file, kSiteCloseFile);
  host::FinishedFiles();
  if (data.chain.end != d64::ChainEnd::kComplete) {
    host::WriteLine("  Broken chain: it " + d64::DescribeBreak(data.chain) + "; the " +
                    std::to_string(data.bytes.size()) + " bytes before are kept");
    return false;
  }
  host::WriteLine("  Copied");
  return true;
}

}  // namespace

std::string HostName(const d64::DirSlot& entry) {
  std::string name = d64::ShownText(entry.Name());
  if (name.empty() || name == "." || name == "..") name = "_";
  if (name.find('.') == std::string::npos) {
    name += '.';
    for (char t : d64::TypeName(entry.Type())) name += static_cast<char>(t >= 'A' && t <= 'Z' ? t + 0x20 : t);
  }
  return host::SafeFileName(name);
}

int Run(const host::Invocation& invocation) {
  const host::CommandLine& command_line = invocation.words;
  d64::LoadedImage loaded = d64::LoadImageWithDirectory(command_line.Word(1), host::kRefusalStatus);
  if (!loaded.image) return loaded.status;
  const d64::MemoryDisk& image = *loaded.image;
  d64::Directory directory = d64::ReadDirectory(image);
  int status = 0;
  for (const d64::DirSlot& entry : directory.entries) {
    std::string shown = d64::ShownText(entry.Name());
    if (entry.IsArt() || !Wanted(shown, command_line)) continue;
    if (!entry.Closed()) {
      host::WriteLine("   " + shown + " - skipped: the file was never closed");
    } else if (entry.IsVlir()) {
      host::WriteLine("   " + shown + " - skipped: a GEOS VLIR file needs a container format");
    } else if (!CopyOut(image, entry, invocation.Quiet())) {
      status = host::kRefusalStatus;
    }
  }
  if (directory.chain.end != d64::ChainEnd::kComplete) {
    host::WriteErrorLine("ERROR: The directory chain " + d64::DescribeBreak(directory.chain));
    status = host::kRefusalStatus;
  }
  return status;
}

}  // namespace imgget
