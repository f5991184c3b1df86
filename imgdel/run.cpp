#include "imgdel/run.h"

#include <string>
#include <vector>

#include "d64/directory.h"
#include "d64/image_change.h"
#include "d64/image_file.h"
#include "d64/shown_text.h"
#include "host/console.h"
#include "host/dir_search.h"

namespace imgdel {

int Run(const host::Invocation& invocation) {
  const host::CommandLine& words = invocation.words;
  std::optional<std::string> image_name = host::OneImageNamedBy(words.Word(1));
  if (!image_name) return host::kRefusalStatus;
  d64::ImageFileChange image(*image_name);
  if (!image.HoldsDirectory()) {
    host::WriteErrorLine(d64::kImageTooShort);
    return host::kRefusalStatus;
  }
  int status = 0;
  std::vector<bool> matched(static_cast<size_t>(words.Count() + 1), false);
  d64::Directory directory = d64::ReadDirectory(image);
  for (const d64::DirSlot& entry : directory.entries) {
    std::string shown = d64::ShownText(entry.Name());
    bool wanted = false;
    for (int n = 2; n <= words.Count(); ++n) {
      if (d64::NameMatches(entry, words.Word(n))) wanted = matched[static_cast<size_t>(n)] = true;
    }
    if (!wanted) continue;
    if (entry.Locked() && !invocation.Has("-f")) {
      host::WriteLine("   " + shown + " - locked, not scratched (-f scratches it)");
      status = host::kRefusalStatus;
      continue;
    }
    d64::Scratched scratched = d64::ScratchEntry(image, entry.place);
    std::string line = "   " + shown + " - " + std::to_string(scratched.freed) + " blocks freed";
    if (scratched.kept > 0) {
      line += ", " + std::to_string(scratched.kept) + " kept: another entry holds them too";
    }
    host::WriteLine(line);
  }
  image.Close();
  for (int n = 2; n <= words.Count(); ++n) {
    if (matched[static_cast<size_t>(n)]) continue;
    host::WriteErrorLine("ERROR: No file matches " + words.Word(n));
    status = host::kRefusalStatus;
  }
  return status;
}

}  // namespace imgdel
