/*
 * Compresses bytes into a zlib stream whose matches are all runs of the byte just before them, at
 * distance one. append turns its input into literals and repeats, counts them for the Huffman
 * codes and keeps the Adler-32 sums up to date; writeBlock turns a full batch into a block with
 * codes of its own. Bits that do not yet fill a stored word pass from one block to the next.
 * finish writes the last block and the checksum and moves the output away, so it comes once, after
 * all the appends.
 */
#include "platform/graphics/png_deflater.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <queue>
#include <utility>

namespace platform {

namespace {

constexpr int kPngDeflaterMinRepeat = 3;
constexpr int kPngDeflaterMaxRepeat = 258;
constexpr int kPngDeflaterEndOfBlock = 256;
constexpr int kPngDeflaterMaxCodeBits = 15;
constexpr int kPngDeflaterMaxCodeLengthBits = 7;
// The largest prime below 2^16, as Adler-32 defines it.
constexpr std::uint32_t kPngDeflaterAdlerModulus = 65521;

// How the format writes a repeat's length: symbol 257 + i for lengths from kBases[i] up, with
// kExtraBits[i] bits of length above the base.
constexpr std::array<std::uint16_t, 29> kPngDeflaterLengthBases = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kPngDeflaterLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

struct PngDeflaterLengthCode {
  std::uint16_t symbol = 0;
  std::uint8_t extraBits = 0;
  std::uint16_t base = 0;
};

// Tabulates the symbol for each repeat length. Length 14 falls in the range from 13 to 14, so it
// gets symbol 266 with base 13 and one extra bit. Length 258 has a symbol of its own, which is why
// the range from 227 ends at 257. Entries 0 to 2 stay zero, as no repeat is that short.
constexpr std::array<PngDeflaterLengthCode, kPngDeflaterMaxRepeat + 1> pngDeflaterLengthCodes() {
  std::array<PngDeflaterLengthCode, kPngDeflaterMaxRepeat + 1> codes{};
  for (std::size_t index = 0; index < kPngDeflaterLengthBases.size(); ++index) {
    const int end = index + 1 < kPngDeflaterLengthBases.size() ? kPngDeflaterLengthBases[index + 1]
                                                               : kPngDeflaterMaxRepeat + 1;
    for (int length = kPngDeflaterLengthBases[index]; length < end; ++length) {
      codes[length] = {static_cast<std::uint16_t>(257 + index), kPngDeflaterLengthExtraBits[index],
                       kPngDeflaterLengthBases[index]};
    }
  }
  return codes;
}

constexpr auto kPngDeflaterLengths = pngDeflaterLengthCodes();

// The order the format lists the code lengths of the code-length alphabet in.
constexpr std::array<std::uint8_t, 19> kPngDeflaterCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Canonical Huffman code, codes already bit-reversed for the LSB-first writer.
struct PngDeflaterCode {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint16_t> codes;
};

// Builds a Huffman tree by joining the two lightest nodes until one is left, and returns each
// symbol's depth as its code length. Weights 5, 1, 1, 2 give depths 1, 3, 3, 2. A weight of zero
// gives depth 0, meaning no code. At least two weights must be nonzero, because a lone symbol
// would be the root and get depth 0 as well.
std::vector<std::uint8_t> pngDeflaterTreeDepths(const std::vector<std::uint32_t>& weights) {
  const int leaves = static_cast<int>(weights.size());
  using Entry = std::pair<std::uint64_t, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  for (int symbol = 0; symbol < leaves; ++symbol) {
    // Equal weights are ordered by node number, so the same counts give the same tree.
    if (weights[symbol] > 0) queue.emplace(weights[symbol], symbol);
  }
  // Internal nodes are numbered after the leaves, each after both its children.
  std::vector<int> parent(2 * static_cast<std::size_t>(leaves), -1);
  int next = leaves;
  while (queue.size() > 1) {
    const auto [firstWeight, first] = queue.top();
    queue.pop();
    const auto [secondWeight, second] = queue.top();
    queue.pop();
    parent[first] = parent[second] = next;
    queue.emplace(firstWeight + secondWeight, next++);
  }
  std::vector<std::uint8_t> depth(static_cast<std::size_t>(next), 0);
  // Starts just below the root, which keeps depth 0. Parents have higher numbers than their
  // children, so going downwards finds each parent's depth already set.
  for (int node = next - 2; node >= 0; --node) {
    if (parent[node] >= 0) depth[node] = static_cast<std::uint8_t>(depth[parent[node]] + 1);
  }
  depth.resize(static_cast<std::size_t>(leaves));
  return depth;
}

// A Huffman code for `counts` with no code longer than `maxBits`. At least two symbols always
// get a code, so the code is complete, as decoders require of the code-length alphabet.
PngDeflaterCode pngDeflaterCodeFor(std::span<const std::uint32_t> counts, int maxBits) {
  std::vector<std::uint32_t> weights(counts.begin(), counts.end());
  auto used = std::count_if(weights.begin(), weights.end(), [](auto w) { return w > 0; });
  // Needs at least two entries in counts, or the loop would run past the end. Distance counts of
  // 0, 0 become 1, 1, and each gets a one-bit code.
  for (auto weight = weights.begin(); used < 2; ++weight) {
    if (*weight == 0) {
      *weight = 1;
      ++used;
    }
  }
  PngDeflaterCode code;
  code.lengths = pngDeflaterTreeDepths(weights);
  // Flattening the counts shortens the deepest codes; a handful of rounds at most.
  while (*std::max_element(code.lengths.begin(), code.lengths.end()) > maxBits) {
    // Rounding up keeps a used symbol at 1 or more, so none loses its code: 1, 2, 100 become 1, 1,
    // 50. The rounds end because equal weights give a balanced tree, at most 9 deep for the
    // literal alphabet and 5 for the 19 code lengths, within both limits.
    for (auto& weight : weights) weight = weight == 0 ? 0 : (weight + 1) / 2;
    code.lengths = pngDeflaterTreeDepths(weights);
  }
  std::array<int, kPngDeflaterMaxCodeBits + 2> perLength{};
  for (const auto length : code.lengths) ++perLength[length];
  // Symbols without a code were counted under length 0 and would otherwise shift the first code of
  // every length.
  perLength[0] = 0;
  std::array<std::uint32_t, kPngDeflaterMaxCodeBits + 2> nextCode{};
  // Finds the first code of each length, with shorter codes before longer ones. Lengths 1, 2, 3, 3
  // give the codes 0, 10, 110 and 111, which a decoder can rebuild from the lengths alone.
  for (int bits = 1, value = 0; bits <= kPngDeflaterMaxCodeBits; ++bits) {
    value = (value + perLength[bits - 1]) << 1;
    nextCode[bits] = static_cast<std::uint32_t>(value);
  }
  code.codes.resize(code.lengths.size());
  for (std::size_t symbol = 0; symbol < code.lengths.size(); ++symbol) {
    const int length = code.lengths[symbol];
    if (length == 0) continue;
    const std::uint32_t value = nextCode[length]++;
    std::uint32_t reversed = 0;
    // Deflate sends a Huffman code from its top bit, while the sink sends the lowest bit first, so
    // 110 is kept as 011.
    for (int bit = 0; bit < length; ++bit) reversed |= ((value >> bit) & 1U) << (length - 1 - bit);
    code.codes[symbol] = static_cast<std::uint16_t>(reversed);
  }
  return code;
}

// How many bytes from `bytes` (at most `limit`) equal `value`, eight at a time.
std::size_t pngDeflaterRunLength(const unsigned char* bytes, std::size_t limit,
                                 unsigned char value) {
  // Multiplying copies the value into all eight bytes, so a XOR with the input leaves zero exactly
  // in the bytes that match.
  const std::uint64_t pattern = 0x0101010101010101ULL * value;
  std::size_t length = 0;
  for (; length + 8 <= limit; length += 8) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, since the position need not be aligned for a
    // 64-bit word.
    std::memcpy(&word, bytes + length, sizeof word);
    if (const std::uint64_t differs = word ^ pattern; differs != 0) {
      // The first byte in memory is the low end of the word on a little-endian machine and the
      // high end on a big-endian one. With 20 matching bits before the first difference, 20 / 8 =
      // 2 bytes match.
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(differs)
                                                                 : std::countl_zero(differs);
      return length + static_cast<std::size_t>(bit / 8);
    }
  }
  while (length < limit && bytes[length] == value) ++length;
  return length;
}

// Bits gathered LSB first and stored four bytes at a time into room made beforehand.
struct PngDeflaterBitSink {
  unsigned char* at;
  std::uint64_t pending;
  int pendingBits;

  // Bits above `count` must be zero, as they would be ORed into what follows. Fewer than 32 bits
  // are pending between calls, so the word has room for up to 32 more and one store per call is
  // enough: 30 pending plus 5 stores four bytes and keeps 3 bits. There is no bounds check;
  // writeBlock makes the room first.
  void put(std::uint32_t bits, int count) {
    pending |= static_cast<std::uint64_t>(bits) << pendingBits;
    pendingBits += count;
    if (pendingBits >= 32) {
      for (int byte = 0; byte < 4; ++byte) {
        *at++ = static_cast<unsigned char>(pending >> (8 * byte));
      }
      pending >>= 32;
      pendingBits -= 32;
    }
  }
};

// A code length, or a run of them (16: repeat the last 3-6 times, 17: 3-10 zeros, 18: 11-138
// zeros), with its extra bits.
struct PngDeflaterCodeLengthSymbol {
  std::uint8_t symbol;
  std::uint8_t extra;
};

std::vector<PngDeflaterCodeLengthSymbol> pngDeflaterRunsOfCodeLengths(
    const std::vector<std::uint8_t>& lengths) {
  std::vector<PngDeflaterCodeLengthSymbol> symbols;
  for (std::size_t start = 0; start < lengths.size();) {
    const std::uint8_t length = lengths[start];
    std::size_t run = 1;
    while (start + run < lengths.size() && lengths[start + run] == length) ++run;
    start += run;
    if (length == 0) {
      // 150 zeros become a run of 138 and one of 12. 140 zeros leave 2, too few for a run symbol,
      // and these are written singly at the end.
      for (; run >= 11; run -= std::min<std::size_t>(run, 138)) {
        symbols.push_back({18, static_cast<std::uint8_t>(std::min<std::size_t>(run, 138) - 11)});
      }
      if (run >= 3) {
        symbols.push_back({17, static_cast<std::uint8_t>(run - 3)});
        run = 0;
      }
    } else {
      // Symbol 16 repeats the length before it, so the length itself has to come first. Eight 5s
      // become one 5, a repeat of 6, and another 5.
      symbols.push_back({length, 0});
      --run;
      for (; run >= 3; run -= std::min<std::size_t>(run, 6)) {
        symbols.push_back({16, static_cast<std::uint8_t>(std::min<std::size_t>(run, 6) - 3)});
      }
    }
    for (; run > 0; --run) symbols.push_back({length, 0});
  }
  return symbols;
}

}  // namespace

PngDeflater::PngDeflater(std::string head) : out_(std::move(head)) {
  // A block is written as soon as this many symbols are held, and clearing keeps the capacity, so
  // the vector does not grow again.
  symbols_.reserve(kBlockSymbols);
  // Deflate with a 32 KiB window, marked as the fastest level.
  out_ += {'\x78', '\x01'};
}

void PngDeflater::append(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return;
  const unsigned char* data = bytes.data();
  std::size_t at = 0;
  // The very first byte of the stream has no byte before it to repeat, so it must be a literal.
  if (!started_) {
    addLiteral(data[at++]);
    started_ = true;
  }
  while (at < bytes.size()) {
    // At the start of a call the byte before is the last one of the previous call, so a run
    // continues across appends.
    const unsigned char before = at == 0 ? previous_ : data[at - 1];
    const std::size_t limit = std::min<std::size_t>(bytes.size() - at, kPngDeflaterMaxRepeat);
    // Most literals differ from the byte before at once: no run search for them.
    const std::size_t run = data[at] == before ? pngDeflaterRunLength(data + at, limit, before) : 0;
    // Shorter runs go out as literals, since the format has no match below 3. A run of 300 becomes
    // repeats of 258 and 42.
    if (run >= kPngDeflaterMinRepeat) {
      addRepeat(before, static_cast<int>(run));
      at += run;
    } else {
      addLiteral(data[at++]);
    }
    if (symbols_.size() >= kBlockSymbols) writeBlock(false);
  }
  previous_ = bytes.back();
}

std::string PngDeflater::finish() {
  writeBlock(true);
  // The last block was padded to a byte boundary, so what is pending here is whole bytes, three at
  // most.
  for (; pendingBits_ > 0; pendingBits_ -= 8, pendingBitValues_ >>= 8) {
    out_.push_back(static_cast<char>(pendingBitValues_ & 0xff));
  }
  // The checksum covers the uncompressed bytes and is stored with its highest byte first, unlike
  // the rest of the bit stream.
  const std::uint32_t adler = adlerSumOfSums_ << 16 | adlerSum_;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out_.push_back(static_cast<char>((adler >> shift) & 0xff));
  }
  return std::move(out_);
}

void PngDeflater::addLiteral(unsigned char byte) {
  symbols_.push_back(byte);
  ++counts_[byte];
  adlerSum_ += byte;
  // Both sums are below the modulus on entry and grow by less than it, so one subtraction does the
  // work of a division.
  if (adlerSum_ >= kPngDeflaterAdlerModulus) adlerSum_ -= kPngDeflaterAdlerModulus;
  adlerSumOfSums_ += adlerSum_;
  if (adlerSumOfSums_ >= kPngDeflaterAdlerModulus) adlerSumOfSums_ -= kPngDeflaterAdlerModulus;
}

void PngDeflater::addRepeat(unsigned char byte, int length) {
  // The flag shares 16 bits with the length, so its bit must lie clear of lengths up to 258 and of
  // literals up to 255. writeBlock uses it to tell the two apart.
  symbols_.push_back(static_cast<std::uint16_t>(kRepeat | length));
  ++counts_[kPngDeflaterLengths[length].symbol];
  ++repeats_;
  // `length` bytes of `byte`: the running sum grows by byte each time, the sum of sums by every
  // intermediate running sum. Both terms stay far below 2^32 before the reduction.
  const auto n = static_cast<std::uint32_t>(length);
  // Has to come before adlerSum_ changes, because it needs the sum from before the run. With sum
  // 1, byte 2 and length 3, the running sums are 3, 5 and 7: together 15, which is 3 * 1 + 2 * 6.
  adlerSumOfSums_ =
      (adlerSumOfSums_ + n * adlerSum_ + byte * (n * (n + 1) / 2)) % kPngDeflaterAdlerModulus;
  adlerSum_ = (adlerSum_ + n * byte) % kPngDeflaterAdlerModulus;
}

// Encodes the held symbols as one block with its own Huffman codes. The codes come from the
// counts, their lengths are run-coded, and those runs get a third code. The header then goes out
// in that nesting, outermost first, so that a decoder can rebuild each code before it needs it.
void PngDeflater::writeBlock(bool last) {
  counts_[kPngDeflaterEndOfBlock] = 1;
  const PngDeflaterCode literals = pngDeflaterCodeFor(counts_, kPngDeflaterMaxCodeBits);
  // Every repeat is of the byte before: one distance, code 0.
  const std::array<std::uint32_t, 2> distanceCounts = {repeats_, 0};
  const PngDeflaterCode distances = pngDeflaterCodeFor(distanceCounts, kPngDeflaterMaxCodeBits);

  int literalCount = kLiteralLengthSymbols;
  // Drops unused symbols from the end of the table. The end-of-block symbol is counted in every
  // block, so at least 257 lengths remain, the smallest number the header can state.
  while (literalCount > kPngDeflaterEndOfBlock + 1 && literals.lengths[literalCount - 1] == 0) {
    --literalCount;
  }
  std::vector<std::uint8_t> lengths(literals.lengths.begin(),
                                    literals.lengths.begin() + literalCount);
  // The format treats both tables as one sequence, so a run of equal lengths may cross from one
  // into the other.
  lengths.insert(lengths.end(), distances.lengths.begin(), distances.lengths.end());
  const auto codeLengthSymbols = pngDeflaterRunsOfCodeLengths(lengths);
  std::array<std::uint32_t, kPngDeflaterCodeLengthOrder.size()> codeLengthCounts{};
  for (const auto& entry : codeLengthSymbols) ++codeLengthCounts[entry.symbol];
  const PngDeflaterCode codeLengthCode =
      pngDeflaterCodeFor(codeLengthCounts, kPngDeflaterMaxCodeLengthBits);
  int codeLengthCodeCount = static_cast<int>(kPngDeflaterCodeLengthOrder.size());
  // Works in the format's listing order, which puts rarely used lengths last. The header cannot
  // state fewer than 4.
  while (codeLengthCodeCount > 4 &&
         codeLengthCode.lengths[kPngDeflaterCodeLengthOrder[codeLengthCodeCount - 1]] == 0) {
    --codeLengthCodeCount;
  }

  // Room for the block: its header, at most 14 bits per code length, then its symbols' bits.
  std::size_t bits =
      3 + 5 + 5 + 4 + 3 * kPngDeflaterCodeLengthOrder.size() + 14 * codeLengthSymbols.size();
  for (int symbol = 0; symbol < kLiteralLengthSymbols; ++symbol) {
    bits += std::size_t{counts_[symbol]} * literals.lengths[symbol];
  }
  for (std::size_t index = 0; index < kPngDeflaterLengthExtraBits.size(); ++index) {
    bits += std::size_t{counts_[257 + index]} * kPngDeflaterLengthExtraBits[index];
  }
  bits += std::size_t{repeats_} * distances.lengths[0];
  const std::size_t written = out_.size();
  // The 8 spare bytes cover up to 31 bits pending from the block before, the remainder of the
  // division and the final padding. Resizing may move the buffer, so the sink takes its pointer
  // afterwards.
  out_.resize(written + bits / 8 + 8);
  PngDeflaterBitSink sink{reinterpret_cast<unsigned char*>(out_.data()) + written,
                          pendingBitValues_, pendingBits_};

  sink.put(last ? 1 : 0, 1);
  sink.put(2, 2);  // compressed with the block's own codes
  sink.put(static_cast<std::uint32_t>(literalCount - 257), 5);
  sink.put(static_cast<std::uint32_t>(distances.lengths.size() - 1), 5);
  sink.put(static_cast<std::uint32_t>(codeLengthCodeCount - 4), 4);
  // Three bits hold values up to 7, which is why this code was limited to 7 bits.
  for (int index = 0; index < codeLengthCodeCount; ++index) {
    sink.put(codeLengthCode.lengths[kPngDeflaterCodeLengthOrder[index]], 3);
  }
  for (const auto& [symbol, extra] : codeLengthSymbols) {
    sink.put(codeLengthCode.codes[symbol], codeLengthCode.lengths[symbol]);
    if (symbol == 16) sink.put(extra, 2);
    if (symbol == 17) sink.put(extra, 3);
    if (symbol == 18) sink.put(extra, 7);
  }

  for (const std::uint16_t entry : symbols_) {
    if ((entry & kRepeat) == 0) {
      sink.put(literals.codes[entry], literals.lengths[entry]);
      continue;
    }
    // A repeat is written as length code, extra bits, distance code. Length 14 sends the code for
    // symbol 266, then 14 - 13 = 1 in one bit, then the one-bit distance code.
    const int length = entry & ~kRepeat;
    const PngDeflaterLengthCode& lengthCodeOf = kPngDeflaterLengths[length];
    sink.put(literals.codes[lengthCodeOf.symbol], literals.lengths[lengthCodeOf.symbol]);
    sink.put(static_cast<std::uint32_t>(length - lengthCodeOf.base), lengthCodeOf.extraBits);
    sink.put(distances.codes[0], distances.lengths[0]);
  }
  sink.put(literals.codes[kPngDeflaterEndOfBlock], literals.lengths[kPngDeflaterEndOfBlock]);
  // The last block ends the stream on a byte boundary.
  if (last) sink.put(0, (8 - sink.pendingBits % 8) % 8);
  // Cuts off the room that was not needed. Blocks do not start on byte boundaries, so bits still
  // in the sink are kept for the next block instead of being padded out here.
  out_.resize(static_cast<std::size_t>(sink.at - reinterpret_cast<unsigned char*>(out_.data())));
  pendingBitValues_ = sink.pending;
  pendingBits_ = sink.pendingBits;

  symbols_.clear();
  // The next block's codes must come from its own symbols alone. The Adler sums and previous_ run
  // on, since they belong to the whole stream.
  counts_.fill(0);
  repeats_ = 0;
}

}  // namespace platform
