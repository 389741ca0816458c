#include "app/storage/trip_name_limit.hpp"

#include <gtest/gtest.h>

namespace korvane {
namespace {

const std::string kCar = "\xF0\x9F\x9A\x97";  // beyond the basic plane: two UTF-16 units

TEST(TripNameLimit, CountsUtf16UnitsRefusesWholeEditsAndLetsALongNameShrink) {
  const std::string fortyNine(49, 'a');
  const std::string fifty(50, 'a');
  const std::string sixty(60, 'a');
  struct Case {
    const char* name;
    std::string current;
    platform::TextRange range;
    std::string replacement;
    bool allowed;
  };
  const Case cases[] = {
      {"the 50th unit", fortyNine, {49, 0}, "b", true},
      {"the 51st unit", fifty, {50, 0}, "b", false},
      {"a selection replaced to 50", fifty, {10, 5}, "bcdef", true},
      {"a selection replaced past 50", fifty, {10, 5}, "bcdefg", false},
      {"an emoji counts two", std::string(48, 'a'), {48, 0}, kCar, true},
      {"an emoji as the 50th and 51st", fortyNine, {49, 0}, kCar, false},
      {"a paste past the limit", "", {0, 0}, std::string(51, 'p'), false},
      {"a paste that would end at 51", "abc", {3, 0}, std::string(48, 'p'), false},
      {"deleting at the limit", fifty, {49, 1}, "", true},
      // A name stored longer than the limit (by an earlier build) can be mended ...
      {"a backspace on a 60-unit name", sixty, {59, 1}, "", true},
      {"a shortening replacement on a 60-unit name", sixty, {0, 20}, "short", true},
      // ... but not kept as long or made longer.
      {"a letter typed on a 60-unit name", sixty, {60, 0}, "b", false},
      {"a same-length replacement on a 60-unit name", sixty, {0, 1}, "b", false},
      {"a range past the end replaces nothing", fifty, {70, 5}, "b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TripNameLimit::allowsEdit(c.current, c.range, c.replacement), c.allowed);
  }
}

TEST(TripNameLimit, FittedCutsAfterTheLimitNeverInsideACharacter) {
  struct Case {
    const char* name;
    std::string given;
    std::string fitted;
  };
  const Case cases[] = {
      {"a short name stays", "Lake loop", "Lake loop"},
      {"60 letters keep 50", std::string(60, 'a'), std::string(50, 'a')},
      {"an emoji ending at 50 stays", std::string(48, 'a') + kCar + "b",
       std::string(48, 'a') + kCar},
      {"an emoji across the limit goes whole", std::string(49, 'a') + kCar, std::string(49, 'a')},
      // Bytes that are no UTF-8 (a name from the cloud or an old store): each malformed
      // sequence is one unit, counted and cut alike.
      {"60 stray continuation bytes keep 50", std::string(60, '\x80'), std::string(50, '\x80')},
      {"lead bytes without their tails count one each", std::string(60, '\xC3'),
       std::string(50, '\xC3')},
      {"a cut-off emoji is three units", std::string(47, 'a') + kCar.substr(0, 3) + "bc",
       std::string(47, 'a') + kCar.substr(0, 3)},
      {"an overlong slash is two units", std::string(48, 'a') + "\xC0\xAF" + "b",
       std::string(48, 'a') + "\xC0\xAF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fitted = TripNameLimit::fitted(c.given);
    EXPECT_EQ(fitted, c.fitted);
    EXPECT_LE(TripNameLimit::length(fitted), TripNameLimit::kMaxLength);
    // The count is the one a name field shows: the text's own UTF-16 units.
    EXPECT_EQ(TripNameLimit::length(c.given), platform::utf16FromUtf8(c.given).size());
    EXPECT_EQ(TripNameLimit::length(fitted), platform::utf16FromUtf8(fitted).size());
  }
}

}  // namespace
}  // namespace korvane
