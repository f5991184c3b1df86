/*
 * Joins an entry's name and tail for display: the typed form gets a quote only before a tail, the
 * listing form has both quotes.
 */
#include "cbmdisk/fs/shown_name.h"

namespace cbm {

std::string ShownName(const DirSlot& entry, const TextStyle& style) {
  std::string shown = ShownText(entry.Name(), style);
  if (std::string tail = entry.Tail(); !tail.empty()) shown += "\"" + ShownText(tail, style);
  return shown;
}

std::string QuotedName(const DirSlot& entry, const TextStyle& style) {
  std::string tail = entry.Tail();
  return "\"" + ShownText(entry.Name(), style) + "\"" + ShownText(tail, style);
}

}  // namespace cbm
