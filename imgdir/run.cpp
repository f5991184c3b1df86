#include "imgdir/run.h"

#include "d64/directory.h"
#include "d64/format.h"
#include "d64/image_file.h"
#include "d64/shown_text.h"
#include "host/console.h"

namespace imgdir {

std::string HeaderLine(const d64::ImageView& image) {
  const uint8_t* bam = image.Bam();
  return "0 \"" + d64::ShownText(bam + d64::kBamDiskName, d64::kEntryNameLength) + "\" " +
         d64::ShownText(bam + d64::kBamHeaderShown, 5);
}

std::string EntryLine(const d64::DirSlot& entry) {
  uint16_t blocks = entry.Blocks();
  std::string line = std::to_string(blocks);
  line.append(blocks < 10 ? 4 : blocks < 100 ? 3 : blocks < 1000 ? 2 : 1, ' ');
  std::string name = d64::ShownText(entry.Name());
  line += "\"" + name + "\"";
  line.append(d64::kEntryNameLength - name.size(), ' ');
  line += entry.Closed() ? ' ' : '*';
  line += d64::TypeName(entry.Type());
  if ((entry.Type() & 0x40) != 0) line += '<';
  return line;
}

int ListDirectory(const d64::ImageView& image) {
  host::WriteLine(HeaderLine(image));
  d64::Directory directory = d64::ReadDirectory(image);
  for (const d64::DirSlot& entry : directory.entries) host::WriteLine(EntryLine(entry));
  if (directory.chain.end != d64::ChainEnd::kComplete) {
    host::WriteLine("ERROR: The directory chain " + d64::DescribeBreak(directory.chain));
    return kFailureStatus;
  }
  host::WriteNumber(image.BlocksFree());
  host::WriteLine(" BLOCKS FREE.");
  return 0;
}

int Run(const host::CommandLine& command_line) {
  host::WriteLine();
  host::WriteLine(kBanner);
  if (command_line.Count() != 1) {
    host::WriteLine(kUsage);
    return 0;
  }
  d64::ImageView image;
  if (!d64::LoadImageWithDirectory(command_line.Word(1), image)) return kFailureStatus;
  return ListDirectory(image);
}

}  // namespace imgdir
