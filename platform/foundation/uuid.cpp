/*
 * Builds a UUID by filling 16 bytes from the kernel, overwriting the version and variant bits,
 * then writing the bytes as hexadecimal text.
 */
#include "platform/foundation/uuid.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/foundation/fatal_error.hpp"

namespace platform {

namespace {

void fillRandom(std::array<std::uint8_t, 16>& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // May return fewer bytes than asked or be interrupted by a signal, so the loop continues from
    // what is already filled.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fatalError("The kernel's random source is not available");
    }
    filled += static_cast<std::size_t>(got);
  }
}

}  // namespace

std::string makeUUIDString() {
  std::array<std::uint8_t, 16> bytes{};
  fillRandom(bytes);
  // Keeps the low four random bits: 0xAB becomes 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The indexes count bytes, two digits each, so the first dash follows eight digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace platform
