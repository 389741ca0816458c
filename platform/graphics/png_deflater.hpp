#pragma once

// The zlib stream of a PNG's filtered rows, compressed for speed rather than size.
//
// Design note. After the "up" filter a screen is mostly runs of one byte value (a row like the
// one above it is all zeros), so the only matches worth finding are repeats of the previous
// byte (distance 1): spotting them is a word compare, not a hash search. Every block gets its
// own Huffman codes, built from the counts of its symbols, so a screen packs about as tightly as
// zlib's fastest run-length mode at a fraction of its time.
//  1. A repeat copies the byte just before it and never reaches before the stream's first byte;
//     runs carry on across `append` calls.
//  2. Symbols wait in the current block until it holds `kBlockSymbols`; the block is then
//     written with its own codes, every whole byte of it stored, the odd bits kept pending.
//  3. The Adler-32 is summed from the symbols as they are made (a repeat in one step).
//  4. `finish` writes the last block (even an empty one), pads it to a byte, appends the
//     checksum and hands over the bytes; the deflater is spent afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

class PngDeflater {
 public:
  /// The stream follows `head` in the bytes `finish` returns, so a file's header and the start
  /// of the chunk holding the stream need no copy of it.
  explicit PngDeflater(std::string head = {});

  /// Compresses `bytes` as the next part of the stream.
  void append(std::span<const unsigned char> bytes);

  /// `head` and then the complete zlib stream: header, deflate blocks, checksum.
  std::string finish();

 private:
  static constexpr std::size_t kBlockSymbols = 1 << 16;
  static constexpr int kLiteralLengthSymbols = 286;

  void addLiteral(unsigned char byte);
  void addRepeat(unsigned char byte, int length);
  void writeBlock(bool last);

  // A literal byte, or a repeat of the previous byte (`kRepeat` | length, 3..258).
  static constexpr std::uint16_t kRepeat = 0x8000;
  std::vector<std::uint16_t> symbols_;
  // How often each literal/length symbol occurs in the block.
  std::array<std::uint32_t, kLiteralLengthSymbols> counts_{};
  std::uint32_t repeats_ = 0;
  bool started_ = false;
  unsigned char previous_ = 0;
  // The two halves of the Adler-32 of what was appended.
  std::uint32_t adlerSum_ = 1;
  std::uint32_t adlerSumOfSums_ = 0;

  std::string out_;
  // Bits of the stream not yet stored as whole bytes, LSB first.
  std::uint64_t pendingBitValues_ = 0;
  int pendingBits_ = 0;
};

}  // namespace platform
