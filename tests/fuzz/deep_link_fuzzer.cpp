// The deep-link grammar over any text: the parts it finds lie inside the text, an action is
// found only for the widget scheme and a known host, and the same link spelled in another case
// of scheme finds the same action.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/external_action.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;

namespace {

bool liesInside(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const korvane::URLParts parts = korvane::urlParts(url);
  check(!parts.host || parts.scheme, "no host without a scheme");
  if (parts.scheme) check(liesInside(*parts.scheme, url), "the scheme lies inside the link");
  if (parts.host) {
    check(liesInside(*parts.host, url) && !parts.host->empty(), "the host lies inside the link");
  }

  const auto action = korvane::externalAction(url);
  if (!action) return 0;
  check(korvane::equalsIgnoringASCIICase(*parts.scheme, korvane::kWidgetScheme),
        "only the widget scheme has actions");
  check(korvane::externalAction("widget://" + std::string(*parts.host)) == action,
        "the host alone names the action");
  std::string shouted(url);
  for (std::size_t i = 0; i < parts.scheme->size(); ++i) {
    if (shouted[i] >= 'a' && shouted[i] <= 'z') shouted[i] = static_cast<char>(shouted[i] - 32);
  }
  check(korvane::externalAction(shouted) == action, "the scheme's case does not matter");
  check(!korvane::toString(*action).empty(), "every action has a name");
  return 0;
}
