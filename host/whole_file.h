#pragma once
// The one way the tools make a whole new file (an image, a picture, the parts of a
// Zipcode disk): each file is written under a name of its own in the same folder, put
// on the medium, and moved into place without replacing what stands there (unless
// the tool was told to replace it); then the folder is put on the medium, so that
// after a power loss the new name is there with all its bytes. A run that ends at any
// moment leaves no half-made file under the name, nor a temporary one beside it:
// either the whole file or what stood there before.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/io_error.h"

namespace host {

struct WholeFile {
  std::string name;
  std::span<const uint8_t> bytes;
};

struct WholeFileSites {
  Site create;
  Site write;
  Site sync;
  Site close;
  Site move;
};

struct WholeFileWrite {
  // A file under the name is replaced (a device or a folder never is).
  bool replace = false;
  // What follows "ERROR: NAME already exists" in the refusal, such as " (-f replaces
  // it)".
  std::string_view taken_note;
  WholeFileSites sites;
};

// Makes the files, all or none: refused before anything is written when a name is a
// device, cannot be stored, or (without replace) is taken, as NewNameRefusal tells it
// (unless names_checked: the tool asked that itself earlier in the run); refused after
// the writes when another program took a name meanwhile, and then none of the files
// stays. The refusal is the line to show; nothing when every file is in place. Any
// other failure is a fatal I/O error that names the file as the tool was given it,
// never its temporary name.
std::optional<std::string> WriteWholeFiles(std::span<const WholeFile> files, const WholeFileWrite& how,
                                           bool names_checked = false);
std::optional<std::string> WriteWholeFile(const std::string& name, std::span<const uint8_t> bytes,
                                          const WholeFileWrite& how, bool name_checked = false);

// The refusal of a name before anything is written to it, or nothing: a device, a
// name the host cannot store (on Windows a character it does not allow, or a stream
// part after the file name), and, without replace, a name that is taken.
std::optional<std::string> NewNameRefusal(const std::string& name, const WholeFileWrite& how);

}  // namespace host
