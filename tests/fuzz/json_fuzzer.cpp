// The strict JSON layer over any bytes: a parse either fails with DecodeError or gives a value
// that writes back to text which parses to the same value and writes the same again; the
// settings layer's reading of a value never crashes, and what it reads survives its own
// writing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/defaults_value.hpp"
#include "platform/foundation/json.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;
namespace json = platform::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  json::Json value;
  try {
    value = json::parse(text);
  } catch (const json::DecodeError& error) {
    check(std::string_view(error.what()).size() < 400, "an error message stays short");
    return 0;
  }
  const std::string written = json::dump(value);  // a parsed value is always writable
  const json::Json reread = json::parse(written);
  check(reread == value, "a parsed value survives writing and reading");
  check(json::dump(reread) == written, "writing is stable");

  try {
    // Compared as text: a setting may hold NaN, which equals nothing, itself included.
    const std::string setting = json::dump(platform::DefaultsValue::fromJson(value).toJson());
    check(json::dump(platform::DefaultsValue::fromJson(json::parse(setting)).toJson()) == setting,
          "a setting survives its own writing");
  } catch (const json::DecodeError& error) {
    check(std::string_view(error.what()).size() < 400, "an error message stays short");
  }
  return 0;
}
