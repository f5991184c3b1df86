/*
 * Turns command-line words into a list of steps that keeps their order. ReadRequests feeds one
 * Reader, first the options set in front, then the words, each an option or a source file. Options
 * wait in the Reader until a step takes them: name, type, lock, record length and track serve one
 * step, while interleave and new-track stay in force for the files after them. The first error
 * ends the reading, and Finish then returns it with no steps, so a caller never gets part of a
 * list.
 */
#include "imgcopy/requests.h"

#include <algorithm>
#include <charconv>

#include "cbmdisk/layout/dir_entry.h"
#include "cbmdisk/text/typed_text.h"

namespace imgcopy {
namespace {

struct OptionWord {
  std::string_view word;
  bool value;
};
// Reader::Option needs a branch for each word here: a word it does not know falls through to true
// and is dropped without an error.
constexpr OptionWord kStepOptions[] = {
    {"-n", true},           {"-t", true},          {"-r", true},
    {"-L", false},          {"--track", true},     {"--interleave", true},
    {"--new-track", false}, {"--separator", true}, {"--alias", true},
};

bool TakesValue(std::string_view word) {
  return std::ranges::any_of(kStepOptions, [&](const OptionWord& o) { return o.word == word && o.value; });
}

// Takes plain decimal digits and nothing else: "12" gives 12, while "12x", "-1", an empty text and
// a number too large for unsigned give none.
std::optional<unsigned> Number(std::string_view text) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The state of the options while the words are read.
class Reader {
 public:
  explicit Reader(bool glyphs) : glyphs_(glyphs) {}

  // One option with its value; false (and the error) when it cannot stand.
  bool Option(std::string_view option, const std::string& value) {
    if (option == "-n") {
      std::optional<std::string> bytes = Typed(value, 1, "A name holds 1 to 16 bytes: ");
      if (!bytes) return false;
      pending_.name = *bytes;
    } else if (option == "-t") {
      pending_.type = TypeNamed(value);
      if (!pending_.type) return Fail("No such type: " + value + " (prg, seq, usr, rel or del)");
    } else if (option == "-r") {
      std::optional<unsigned> length = Number(value);
      // A block holds 254 data bytes beside its two-byte link, which sets the upper bound.
      if (!length || *length < 1 || *length > 254) return Fail("A record length is 1 to 254: " + value);
      pending_.record_length = length;
    } else if (option == "-L") {
      pending_.locked = true;
    } else if (option == "--track") {
      // Checked for its form alone, as no disk is at hand here: 0 or 99 passes.
      track_ = Number(value);
      if (!track_) return Fail("A track is a number: " + value);
    } else if (option == "--interleave") {
      std::optional<unsigned> interleave = Number(value);
      if (!interleave) return Fail("An interleave is a number: " + value);
      // Kept in placement_, which Source copies but does not clear, so it holds until another
      // --interleave.
      placement_.interleave = interleave;
    } else if (option == "--new-track") {
      placement_.new_track = true;
    } else if (option == "--separator") {
      // The fewest is zero here, so a separator may have an empty name.
      std::optional<std::string> bytes = Typed(value, 0, "A name holds up to 16 bytes: ");
      if (!bytes) return false;
      Add(Step::Action::kSeparator, value, *bytes, {});
    } else if (option == "--alias") {
      // The first '=' divides, so A=B=C names the new entry A and the existing one B=C. The
      // existing name goes on as typed, without conversion or a length check.
      const size_t equals = value.find('=');
      if (equals == std::string::npos) return Fail("--alias takes NAME=EXISTING: " + value);
      std::optional<std::string> bytes = Typed(value.substr(0, equals), 1, "A name holds 1 to 16 bytes: ");
      if (!bytes) return false;
      Add(Step::Action::kAlias, value, *bytes, value.substr(equals + 1));
    }
    return true;
  }

  // Copies the waiting options into the step, then clears those meant for one file. With
  // --interleave 8 --track 5 A B, file A gets both and file B just the interleave.
  void Source(const std::string& word) {
    Step step;
    step.word = word;
    step.entry = pending_;
    step.placement = placement_;
    step.placement.track = track_;
    pending_ = {};
    track_.reset();
    requests_.steps.push_back(std::move(step));
  }

  // Options still waiting have no step to go to and are refused, with a line for the first one
  // found. After an earlier error that test is skipped, since reading stopped midway. The requests
  // are moved out, so this is called once, at the end.
  Requests Finish() {
    if (requests_.error.empty()) {
      if (pending_.name) {
        Fail("-n stands after the last host file");
      } else if (pending_.record_length) {
        Fail("-r stands after the last host file");
      } else if (track_) {
        Fail("--track stands after the last file");
      } else if (pending_.type) {
        Fail("-t stands after the last file");
      } else if (pending_.locked) {
        Fail("-L stands after the last file");
      }
    }
    if (!requests_.error.empty()) requests_.steps.clear();
    return std::move(requests_);
  }

  // Keeps the first error and returns false, so Option can fail in a single return.
  bool Fail(std::string error) {
    if (requests_.error.empty()) requests_.error = std::move(error);
    return false;
  }

 private:
  // Counts the bytes after conversion, not the characters typed. Despite its name, too_long is
  // also the line for a text below the fewest.
  std::optional<std::string> Typed(const std::string& typed, size_t fewest, std::string_view too_long) {
    cbm::TypedText text = cbm::BytesOfTyped(typed, glyphs_);
    if (!text.Valid()) {
      Fail(text.error);
      return std::nullopt;
    }
    if (text.bytes.size() < fewest || text.bytes.size() > cbm::kEntryNameLength) {
      Fail(std::string(too_long) + typed);
      return std::nullopt;
    }
    return text.bytes;
  }

  // A separator or an alias takes the type and the lock that stand before it; a host
  // file's name and record length wait for the next host file.
  void Add(Step::Action action, const std::string& word, std::string name, std::string existing) {
    Step step;
    step.action = action;
    step.word = word;
    step.name = std::move(name);
    step.existing = std::move(existing);
    step.entry.type = pending_.type;
    step.entry.locked = pending_.locked;
    // Without this the next file would take them too, or Finish would refuse them if none
    // followed.
    pending_.type.reset();
    pending_.locked = false;
    requests_.steps.push_back(std::move(step));
  }

  bool glyphs_;
  EntryOptions pending_;
  std::optional<unsigned> track_;
  PlacementAsked placement_;
  Requests requests_;
};

}  // namespace

// Compares whole words: -n5 is no option and is read as a source.
bool IsStepOption(std::string_view word) {
  return std::ranges::any_of(kStepOptions, [&](const OptionWord& o) { return o.word == word; });
}

// Takes the full three letters in either case, PRG or prg, but no short form such as p. Only A to
// Z are shifted, so the locale plays no part.
std::optional<uint8_t> TypeNamed(std::string_view value) {
  std::string lower(value);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
  const std::pair<std::string_view, uint8_t> types[] = {{"del", cbm::kTypeDel},
                                                        {"seq", cbm::kTypeSeq},
                                                        {"prg", cbm::kTypePrg},
                                                        {"usr", cbm::kTypeUsr},
                                                        {"rel", cbm::kTypeRel}};
  for (const auto& [name, type] : types) {
    if (lower == name) return type;
  }
  return std::nullopt;
}

Requests ReadRequests(const std::vector<std::pair<std::string, std::string>>& front,
                      const std::vector<std::string>& words, bool glyphs) {
  Reader reader(glyphs);
  // A front option that is not in the table is passed over without an error.
  for (const auto& [option, value] : front) {
    if (IsStepOption(option) && !reader.Option(option, value)) return reader.Finish();
  }
  bool options = true;
  for (size_t n = 0; n < words.size(); ++n) {
    const std::string& word = words[n];
    // The first -- ends the options, so a file called -n can follow; a second -- is itself a
    // source.
    if (options && word == "--") {
      options = false;
    } else if (options && IsStepOption(word)) {
      // The next word serves as the value even if it looks like an option: -n -L gives the name
      // -L. Only a missing word is an error here.
      if (TakesValue(word) && n + 1 == words.size()) {
        reader.Fail(word + " takes a value");
        break;
      }
      const std::string value = TakesValue(word) ? words[++n] : std::string();
      if (!reader.Option(word, value)) break;
    } else {
      reader.Source(word);
    }
  }
  return reader.Finish();
}

}  // namespace imgcopy
