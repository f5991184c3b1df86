#include "containers/tap.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace containers {
namespace {

constexpr uint8_t kBlank = 0x20;

// Pulses from this length on (a version 0 pulse of no length byte) are pauses: they end
// a block and part the stretches of pulses passed by.
constexpr uint32_t kPause = 256 * kTapCyclesPerUnit;
// A leader: at least this many short pulses of one length. The ROM's shortest, before a
// repeat, has 79.
constexpr size_t kLeastLeader = 32;
// A stretch of pulses of no block, between pauses, of at least this many is another
// loader's block; shorter ones are noise.
constexpr size_t kLeastOtherBlock = 64;
constexpr size_t kCountdown = 9;
constexpr uint8_t kFirstCountdown = 0x89;
constexpr uint8_t kRepeatCountdown = 0x09;
constexpr size_t kPulsesPerByte = 20;  // the marker, eight bits and the check bit, two pulses each
// Past this many pulses without a marker, a copy's bytes have ended.
constexpr size_t kMostToMarker = 3 * kPulsesPerByte;

constexpr double kMediumRatio = double{kTapMedium} / kTapShort;
constexpr double kLongRatio = double{kTapLong} / kTapShort;
// A leader's pulses: the ROM's short pulse with the tape 10% fast or slow, and some
// jitter; a pulse that strays further than kLeaderSpread from the leader's length so far
// ends it.
constexpr double kLeaderLeast = 0.80 * kTapShort * kTapCyclesPerUnit;
constexpr double kLeaderMost = 1.20 * kTapShort * kTapCyclesPerUnit;
constexpr double kLeaderSpread = 0.12;
// How fast the short pulse's length follows the tape's speed: 1/32 of each step.
constexpr double kFollowing = 1.0 / 32;

uint32_t Long32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

// The pulses of a file, in cycles, and where each stands in the file.
struct Pulses {
  std::vector<uint32_t> cycles;
  std::vector<size_t> wide;  // version 1: the pulses given in three more bytes

  size_t size() const { return cycles.size(); }
  uint64_t OffsetOf(size_t index) const {
    auto before = static_cast<size_t>(std::lower_bound(wide.begin(), wide.end(), index) - wide.begin());
    return kTapPulses + index + 3 * uint64_t{before};
  }
};

enum class Pulse : uint8_t { kShort, kMedium, kLong, kOther, kPause };

// The lengths of the three pulses, from the short one's: set by a leader, then following
// the pulses of every byte that reads well.
class Timing {
 public:
  explicit Timing(double short_cycles) : short_(short_cycles) {}

  Pulse Classify(uint32_t cycles) const {
    if (cycles >= kPause) return Pulse::kPause;
    const double c = cycles;
    if (c < short_ * 0.5) return Pulse::kOther;
    if (c < short_ * (1 + kMediumRatio) / 2) return Pulse::kShort;
    if (c < short_ * (kMediumRatio + kLongRatio) / 2) return Pulse::kMedium;
    if (c < short_ * (kLongRatio + (kLongRatio - kMediumRatio))) return Pulse::kLong;
    return Pulse::kOther;
  }

  void Follow(uint32_t cycles, Pulse pulse) {
    const double ratio = pulse == Pulse::kShort ? 1 : pulse == Pulse::kMedium ? kMediumRatio : kLongRatio;
    short_ += (cycles / ratio - short_) * kFollowing;
  }

 private:
  double short_;
};

struct Leader {
  size_t begin = 0;
  size_t end = 0;  // the first pulse after it
  double short_cycles = 0;
};

bool InLeaderWindow(uint32_t cycles) {
  return cycles >= kLeaderLeast && cycles <= kLeaderMost;
}

// The next leader from a pulse on: a run of short pulses of one length (which may drift
// slowly), its length at its end.
std::optional<Leader> FindLeader(const Pulses& pulses, size_t from) {
  const std::vector<uint32_t>& c = pulses.cycles;
  size_t i = from;
  while (i < c.size()) {
    if (!InLeaderWindow(c[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    double length = c[i];
    while (j < c.size() && InLeaderWindow(c[j]) && std::abs(c[j] - length) <= length * kLeaderSpread) {
      length += (c[j] - length) / 16;
      ++j;
    }
    if (j - i >= kLeastLeader) return Leader{i, j, length};
    i = j;
  }
  return std::nullopt;
}

// One copy of a block as read: its bytes after the countdown (the check byte last),
// and which of them read well.
struct Copy {
  uint64_t offset = 0;  // of its first marker in the file
  bool repeat = false;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> state;  // 0 not read, 1 read well, 2 read wrong
  bool ended = false;          // its end mark was read
  size_t end = 0;              // the pulse after it

  bool Good(size_t n) const { return n < state.size() && state[n] == 1; }
};

constexpr uint8_t kUnread = 0;
constexpr uint8_t kReadWell = 1;
constexpr uint8_t kReadWrong = 2;

// The byte whose marker is at p, when its twenty pulses read as one.
std::optional<uint8_t> DecodeByte(const Pulses& pulses, size_t p, const Timing& timing) {
  unsigned value = 0;
  unsigned ones = 0;
  for (size_t bit = 0; bit < 9; ++bit) {
    Pulse first = timing.Classify(pulses.cycles[p + 2 + 2 * bit]);
    Pulse second = timing.Classify(pulses.cycles[p + 3 + 2 * bit]);
    unsigned one;
    if (first == Pulse::kShort && second == Pulse::kMedium) {
      one = 0;
    } else if (first == Pulse::kMedium && second == Pulse::kShort) {
      one = 1;
    } else {
      return std::nullopt;
    }
    ones += one;
    if (bit < 8) value |= one << static_cast<unsigned>(bit);
  }
  if (ones % 2 == 0) return std::nullopt;
  return static_cast<uint8_t>(value);
}

void Record(Copy& copy, size_t n, uint8_t value, bool good) {
  if (n >= copy.bytes.size()) {
    copy.bytes.resize(n + 1, 0);
    copy.state.resize(n + 1, kUnread);
  }
  if (copy.state[n] == kUnread) {
    copy.bytes[n] = value;
    copy.state[n] = good ? kReadWell : kReadWrong;
  } else {
    copy.state[n] = kReadWrong;  // two markers where one byte belongs
  }
}

// Reads the bytes whose first marker is at first. A byte's place is counted from the
// first marker in steps of twenty pulses, so a pulse lost or gained in a byte spoils
// that byte alone. None when no countdown begins the bytes.
std::optional<Copy> ReadCopy(const Pulses& pulses, size_t first, Timing timing) {
  const std::vector<uint32_t>& c = pulses.cycles;
  if (first + 1 >= c.size() || timing.Classify(c[first]) != Pulse::kLong ||
      timing.Classify(c[first + 1]) != Pulse::kMedium) {
    return std::nullopt;
  }
  Copy copy;
  size_t p = first;
  while (true) {
    const size_t n = (p - first + kPulsesPerByte / 2) / kPulsesPerByte;
    if (p + 1 >= c.size()) {
      Record(copy, n, 0, false);
      p = c.size();
      break;
    }
    const Pulse next = timing.Classify(c[p + 1]);
    if (next == Pulse::kShort) {
      copy.ended = true;
      copy.bytes.resize(n, 0);
      copy.state.resize(n, kUnread);
      p += 2;
      break;
    }
    size_t q = p + 1;
    Pulse at_q = Pulse::kOther;
    for (; q < c.size() && q - p <= kMostToMarker; ++q) {
      at_q = timing.Classify(c[q]);
      if (at_q == Pulse::kLong || at_q == Pulse::kPause) break;
    }
    const bool marker_next = q < c.size() && q - p <= kMostToMarker && at_q == Pulse::kLong;
    std::optional<uint8_t> value;
    if (next == Pulse::kMedium && q - p >= kPulsesPerByte) value = DecodeByte(pulses, p, timing);
    const bool good = value && (!marker_next || q - p == kPulsesPerByte);
    Record(copy, n, value.value_or(0), good);
    if (good) {
      for (size_t k = p; k < p + kPulsesPerByte; ++k) timing.Follow(c[k], timing.Classify(c[k]));
    }
    if (!marker_next) {
      p = std::min(q, c.size());
      break;
    }
    p = q;
  }
  copy.end = p;
  if (copy.bytes.size() < kCountdown + 1) return std::nullopt;
  unsigned firsts = 0;
  unsigned repeats = 0;
  for (size_t n = 0; n < kCountdown; ++n) {
    if (!copy.Good(n)) continue;
    if (copy.bytes[n] == kFirstCountdown - n) {
      ++firsts;
    } else if (copy.bytes[n] == kRepeatCountdown - n) {
      ++repeats;
    } else {
      return std::nullopt;
    }
  }
  if ((firsts == 0) == (repeats == 0)) return std::nullopt;
  copy.repeat = repeats > 0;
  copy.offset = pulses.OffsetOf(first);
  copy.bytes.erase(copy.bytes.begin(), copy.bytes.begin() + kCountdown);
  copy.state.erase(copy.state.begin(), copy.state.begin() + kCountdown);
  return copy;
}

// A block from its copies: its bytes without the check byte.
struct Block {
  uint64_t offset = 0;
  std::vector<uint8_t> data;
  unsigned copies = 1;
  unsigned repaired = 0;  // bytes taken from the repeat
  unsigned wrong = 0;     // bytes wrong in every copy
  bool check_fails = false;

  bool Damaged() const { return wrong > 0 || check_fails; }
};

uint8_t Check(std::span<const uint8_t> bytes) {
  uint8_t check = 0;
  for (uint8_t b : bytes) check ^= b;
  return check;
}

bool Whole(const Copy& copy) {
  if (!copy.ended || copy.bytes.empty()) return false;
  for (size_t n = 0; n < copy.bytes.size(); ++n) {
    if (!copy.Good(n)) return false;
  }
  return Check(std::span<const uint8_t>(copy.bytes).first(copy.bytes.size() - 1)) == copy.bytes.back();
}

Block Merge(const Copy& a, const Copy* b) {
  Block block;
  block.offset = a.offset;
  block.copies = b != nullptr ? 2 : 1;
  const Copy* whole = Whole(a) ? &a : b != nullptr && Whole(*b) ? b : nullptr;
  std::vector<uint8_t> bytes;
  if (whole != nullptr) {
    bytes = whole->bytes;
    if (whole == b) {
      for (size_t n = 0; n < bytes.size(); ++n) block.repaired += a.Good(n) ? 0 : 1;
    }
  } else {
    size_t length = a.ended                    ? a.bytes.size()
                    : b != nullptr && b->ended ? b->bytes.size()
                                               : std::max(a.bytes.size(), b != nullptr ? b->bytes.size() : 0);
    bytes.resize(length, 0);
    for (size_t n = 0; n < length; ++n) {
      if (a.Good(n)) {
        bytes[n] = a.bytes[n];
      } else if (b != nullptr && b->Good(n)) {
        bytes[n] = b->bytes[n];
        ++block.repaired;
      } else {
        bytes[n] = n < a.bytes.size() ? a.bytes[n] : b != nullptr && n < b->bytes.size() ? b->bytes[n] : 0;
        ++block.wrong;
      }
    }
    if (bytes.empty()) {
      block.wrong = 1;
    } else if (block.wrong == 0) {
      block.check_fails = Check(std::span<const uint8_t>(bytes).first(bytes.size() - 1)) != bytes.back();
    }
  }
  if (!bytes.empty()) bytes.pop_back();
  block.data = std::move(bytes);
  return block;
}

uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool IsHeaderOf(const Block& block, uint8_t type) {
  return block.data.size() == kTapHeaderSize && block.data[kTapHeaderType] == type;
}

bool LooksLikeHeader(const Block& block) {
  return block.data.size() == kTapHeaderSize && block.data[kTapHeaderType] >= kTapRelocatable &&
         block.data[kTapHeaderType] <= kTapEndOfTape;
}

TapFile FileOfHeader(const Block& block) {
  TapFile file;
  file.offset = block.offset;
  file.header_type = block.data[kTapHeaderType];
  file.start = Word(block.data, kTapHeaderStart);
  file.end = Word(block.data, kTapHeaderEnd);
  std::copy_n(block.data.begin() + kTapHeaderName, file.name.size(), file.name.begin());
  for (auto it = file.name.rbegin(); it != file.name.rend() && (*it == kBlank || *it == cbm::kNamePadding);
       ++it) {
    *it = cbm::kNamePadding;
  }
  return file;
}

// The length a program's header gives: end - start, where an end of 0 stands for $10000.
size_t StatedLength(const TapFile& file) {
  uint32_t end = file.end == 0 ? 0x10000 : file.end;
  return end > file.start ? end - file.start : 0;
}

class Assembly {
 public:
  explicit Assembly(TapImage& tape) : tape_(tape) {}

  void Add(TapEvent event, const Block& block, int file, uint64_t count) {
    tape_.findings.push_back({event, block.offset, file, count});
  }

  // The findings every block has, whatever it holds.
  void Note(const Block& block, int file) {
    if (block.copies == 1) Add(TapEvent::kOneCopy, block, file, 0);
    if (block.repaired > 0) Add(TapEvent::kRepaired, block, file, block.repaired);
    if (block.Damaged()) {
      Add(TapEvent::kWrongInBoth, block, file, block.wrong);
      if (file >= 0) {
        tape_.files[static_cast<size_t>(file)].wrong_bytes += std::max(1u, block.wrong);
      }
    }
  }

  void Files(const std::vector<Block>& blocks) {
    for (size_t k = 0; k < blocks.size(); ++k) {
      const Block& block = blocks[k];
      const uint8_t type = block.data.size() == kTapHeaderSize ? block.data[kTapHeaderType] : 0;
      const bool header = block.data.size() == kTapHeaderSize;
      if (header && (type == kTapRelocatable || type == kTapProgram)) {
        const int file = NewFile(block);
        TapFile& program = tape_.files.back();
        const size_t wanted = StatedLength(program);
        if (k + 1 < blocks.size() && !(LooksLikeHeader(blocks[k + 1]) && wanted != kTapHeaderSize)) {
          const Block& data = blocks[++k];
          program.data = data.data;
          program.data_blocks = 1;
          if (data.data.size() != wanted) Add(TapEvent::kLengthDiffers, data, file, data.data.size());
          Note(data, file);
        } else {
          program.no_data = true;
          Add(TapEvent::kNoData, block, file, 0);
        }
      } else if (header && type == kTapSequential) {
        const int file = NewFile(block);
        size_t last_start = 0;
        while (k + 1 < blocks.size() && IsHeaderOf(blocks[k + 1], kTapSequentialData)) {
          const Block& data = blocks[++k];
          TapFile& sequential = tape_.files.back();
          last_start = sequential.data.size();
          sequential.data.insert(sequential.data.end(), data.data.begin() + 1, data.data.end());
          ++sequential.data_blocks;
          Note(data, file);
        }
        // The last block's padding.
        std::vector<uint8_t>& data = tape_.files.back().data;
        while (data.size() > last_start && data.back() == 0) data.pop_back();
      } else if (header && type == kTapEndOfTape && !block.Damaged()) {
        Add(TapEvent::kEndOfTape, block, -1, 0);
        Note(block, -1);
      } else if (header && !LooksLikeHeader(block) && !block.Damaged()) {
        Add(TapEvent::kOtherHeader, block, -1, type);
        Note(block, -1);
      } else {
        Add(TapEvent::kStrayBlock, block, -1, block.data.size());
        Note(block, -1);
      }
    }
  }

 private:
  int NewFile(const Block& header) {
    tape_.files.push_back(FileOfHeader(header));
    const int file = static_cast<int>(tape_.files.size() - 1);
    Note(header, file);
    return file;
  }

  TapImage& tape_;
};

// Counts the pulses of no block between two pulses: stretches between pauses.
void PassBy(const Pulses& pulses, size_t from, size_t to, TapImage& tape) {
  size_t stretch = 0;
  auto close = [&] {
    if (stretch >= kLeastOtherBlock) {
      ++tape.other_blocks;
      tape.other_pulses += stretch;
    } else {
      tape.noise_pulses += stretch;
    }
    stretch = 0;
  };
  for (size_t i = from; i < to; ++i) {
    if (pulses.cycles[i] >= kPause) {
      close();
    } else {
      ++stretch;
    }
  }
  close();
}

Pulses ReadPulses(std::span<const uint8_t> data, uint8_t version, TapImage& tape) {
  Pulses pulses;
  pulses.cycles.reserve(data.size());
  for (size_t at = 0; at < data.size(); ++at) {
    if (data[at] != 0) {
      pulses.cycles.push_back(data[at] * kTapCyclesPerUnit);
    } else if (version == 0) {
      pulses.cycles.push_back(kPause);
    } else if (data.size() - at < 4) {
      tape.last_pulse_cut = true;
      break;
    } else {
      pulses.wide.push_back(pulses.cycles.size());
      uint32_t cycles = uint32_t{data[at + 1]} | uint32_t{data[at + 2]} << 8 | uint32_t{data[at + 3]} << 16;
      pulses.cycles.push_back(cycles);
      at += 3;
    }
  }
  return pulses;
}

// The pulses of a tape's writer, in units.
class PulseWriter {
 public:
  explicit PulseWriter(std::vector<uint8_t>& out) : out_(out) {}

  void Leader(unsigned count) { out_.insert(out_.end(), count, kTapShort); }
  void Byte(uint8_t value) {
    Pair(kTapLong, kTapMedium);
    for (unsigned bit = 0; bit < 8; ++bit) Bit((value >> bit) & 1);
    Bit(std::popcount(value) % 2 == 0);
  }
  void EndMark() { Pair(kTapLong, kTapShort); }

  // A block twice: leader, countdown, bytes, check byte and end mark, then the repeat
  // behind its own leader, and the trailer.
  void Block(std::span<const uint8_t> bytes, unsigned leader) {
    for (uint8_t countdown : {kFirstCountdown, kRepeatCountdown}) {
      Leader(countdown == kFirstCountdown ? leader : kTapRepeatLeader);
      for (unsigned n = 0; n < kCountdown; ++n) Byte(static_cast<uint8_t>(countdown - n));
      for (uint8_t b : bytes) Byte(b);
      Byte(Check(bytes));
      EndMark();
    }
    Leader(kTapTrailer);
  }

 private:
  void Pair(uint8_t first, uint8_t second) {
    out_.push_back(first);
    out_.push_back(second);
  }
  void Bit(bool one) { one ? Pair(kTapMedium, kTapShort) : Pair(kTapShort, kTapMedium); }

  std::vector<uint8_t>& out_;
};

std::vector<uint8_t> Header(uint8_t type, uint16_t start, uint16_t end, const C64File& file) {
  std::vector<uint8_t> header(kTapHeaderSize, kBlank);
  header[kTapHeaderType] = type;
  header[kTapHeaderStart] = static_cast<uint8_t>(start & 0xFF);
  header[kTapHeaderStart + 1] = static_cast<uint8_t>(start >> 8);
  header[kTapHeaderEnd] = static_cast<uint8_t>(end & 0xFF);
  header[kTapHeaderEnd + 1] = static_cast<uint8_t>(end >> 8);
  const uint8_t* name = file.entry.data() + cbm::kEntryName;
  size_t length = cbm::kEntryNameLength;
  while (length > 0 && name[length - 1] == cbm::kNamePadding) --length;
  std::copy_n(name, length, header.begin() + kTapHeaderName);
  return header;
}

constexpr uint16_t kBasicStart = 0x0801;

}  // namespace

uint8_t TapFile::Type() const {
  return static_cast<uint8_t>(cbm::kClosedBit | (IsProgram() ? cbm::kTypePrg : cbm::kTypeSeq));
}

std::vector<uint8_t> TapFile::Loaded() const {
  std::vector<uint8_t> loaded;
  if (IsProgram()) {
    loaded.push_back(static_cast<uint8_t>(start & 0xFF));
    loaded.push_back(static_cast<uint8_t>(start >> 8));
  }
  loaded.insert(loaded.end(), data.begin(), data.end());
  return loaded;
}

cbm::DirEntry TapFile::Entry() const {
  cbm::DirEntry entry = EntryFor(Type(), name);
  uint32_t blocks = BlocksFor(data.size() + (IsProgram() ? 2 : 0));
  entry[cbm::kEntryBlocksLow] = static_cast<uint8_t>(blocks & 0xFF);
  entry[cbm::kEntryBlocksHigh] = static_cast<uint8_t>(blocks >> 8);
  return entry;
}

C64File TapFile::FileOf() const {
  C64File file;
  file.entry = EntryFor(Type(), name);
  file.data = AsChain(Loaded());
  return file;
}

Parsed<TapImage> ReadTap(std::span<const uint8_t> bytes) {
  if (!HasTapSignature(bytes)) return Parsed<TapImage>::Fail("it does not begin with \"C64-TAPE-RAW\"");
  if (bytes.size() < kTapPulses) return Parsed<TapImage>::Fail("its header is cut short");
  TapImage tape;
  tape.version = bytes[kTapVersion];
  if (tape.version > 1) {
    return Parsed<TapImage>::Fail("its version is " + std::to_string(tape.version) + ", not 0 or 1");
  }
  tape.stated_length = Long32(bytes, kTapDataLength);
  const size_t there = bytes.size() - kTapPulses;
  tape.cut_short = tape.stated_length > there;
  const auto length = static_cast<size_t>(std::min<uint64_t>(tape.stated_length, there));
  const Pulses pulses = ReadPulses(bytes.subspan(kTapPulses, length), tape.version, tape);
  tape.pulses = pulses.size();

  std::vector<Copy> copies;
  size_t at = 0;
  while (at < pulses.size()) {
    std::optional<Leader> leader = FindLeader(pulses, at);
    if (!leader) break;
    PassBy(pulses, at, leader->begin, tape);
    std::optional<Copy> copy = ReadCopy(pulses, leader->end, Timing(leader->short_cycles));
    if (!copy) {
      at = leader->end;
      continue;
    }
    at = copy->end;
    copies.push_back(std::move(*copy));
  }
  PassBy(pulses, std::min(at, pulses.size()), pulses.size(), tape);

  std::vector<Block> blocks;
  for (size_t k = 0; k < copies.size(); ++k) {
    const bool paired = !copies[k].repeat && k + 1 < copies.size() && copies[k + 1].repeat;
    blocks.push_back(Merge(copies[k], paired ? &copies[k + 1] : nullptr));
    if (paired) ++k;
  }
  Assembly(tape).Files(blocks);
  return {std::move(tape), {}, {}};
}

std::optional<std::string> TapCannotHold(const C64File& file) {
  if (file.structure == Structure::kRelative) return "a tape holds no relative file";
  if (file.structure != Structure::kPlain) return "a tape holds no GEOS file";
  if ((file.Type() & cbm::kClosedBit) == 0) return "a tape holds closed files only";
  const uint8_t type = (file.Type() & 0x38) != 0 ? cbm::kTypeRel : file.Type() & cbm::kTypeMask;
  const std::vector<uint8_t>& bytes = file.data.bytes;
  if (type == cbm::kTypePrg) {
    if (bytes.size() < 2) return "a program on a tape needs a load address, and it has fewer than 2 bytes";
    if (Word(bytes, 0) + (bytes.size() - 2) > 0x10000) return "a program on a tape ends by $FFFF";
    return std::nullopt;
  }
  if (type == cbm::kTypeSeq) {
    if (!bytes.empty() && bytes.back() == 0) {
      return "a sequential file on a tape ends at its last byte that is not $00, and it ends with $00";
    }
    return std::nullopt;
  }
  return "a tape holds programs and sequential files only";
}

std::vector<uint8_t> WriteTap(std::span<const C64File> files) {
  std::vector<uint8_t> out(kTapPulses, 0);
  std::copy(kTapSignatureText.begin(), kTapSignatureText.end(), out.begin() + kTapSignature);
  out[kTapVersion] = 1;
  PulseWriter writer(out);
  for (const C64File& file : files) {
    const std::vector<uint8_t>& bytes = file.data.bytes;
    if ((file.Type() & cbm::kTypeMask) == cbm::kTypePrg) {
      const uint16_t start = Word(bytes, 0);
      const auto end = static_cast<uint16_t>((start + bytes.size() - 2) & 0xFFFF);
      writer.Block(Header(start == kBasicStart ? kTapRelocatable : kTapProgram, start, end, file),
                   kTapHeaderLeader);
      writer.Block(std::span<const uint8_t>(bytes).subspan(2), kTapDataLeader);
      continue;
    }
    // A sequential file's header carries the buffer's addresses, as the ROM writes them.
    writer.Block(Header(kTapSequential, 0x033C, 0x03FC, file), kTapHeaderLeader);
    for (size_t at = 0; at < bytes.size(); at += kTapSequentialBytes) {
      std::vector<uint8_t> block(kTapHeaderSize, 0);
      block[kTapHeaderType] = kTapSequentialData;
      const size_t count = std::min(kTapSequentialBytes, bytes.size() - at);
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, block.begin() + 1);
      writer.Block(block, kTapDataLeader);
    }
  }
  const size_t length = out.size() - kTapPulses;
  for (unsigned n = 0; n < 4; ++n) out[kTapDataLength + n] = static_cast<uint8_t>(length >> (8 * n));
  return out;
}

}  // namespace containers
