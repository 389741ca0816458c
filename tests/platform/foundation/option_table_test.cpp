/*
 * Feeds argument lists to an option table and checks the options it fills in, the error it reports
 * and the help text it prints. One shared table covers the parsing and refusal tests: each row
 * pairs a flag with a callback that writes into an options struct, and a further callback takes
 * words that are not flags. Callbacks keep no state of their own, so every test passes a fresh
 * struct. Two tests build small tables instead, one without a word callback and one for the help
 * layout.
 */
#include "platform/foundation/option_table.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace platform::options {
namespace {

// Starts with values that differ from what the tests pass in, so a field that was never written
// shows up.
struct OptionTableSample {
  std::string name;
  std::optional<std::string> path;
  int count = 0;
  bool loud = false;
  std::vector<std::string> tags;
  std::vector<std::string> words;
};

const OptionTable<OptionTableSample>& sampleOptionTable() {
  // Built on the first call and const from then on, so tests can share it in any order.
  static const OptionTable<OptionTableSample> table(
      {
          {.name = "--name",
           .argument = "NAME",
           .help = "who",
           .parse = storeInto(&OptionTableSample::name)},
          {.name = "--path",
           .argument = "DIR",
           .help = "where",
           .parse = storeInto(&OptionTableSample::path),
           .empty = EmptyValue::missing},
          {.name = "--count",
           .argument = "N",
           .help = "how many",
           .parse = [](OptionTableSample& options, const std::string& value) -> FlagResult {
             // The empty check comes first because `find_first_not_of` finds nothing in "", which
             // would then reach `std::stoi` and throw. "1x" is refused at index 1; `std::stoi`
             // alone would accept it as 1.
             if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
               return std::string("--count takes a number, not '" + value + "'");
             }
             options.count = std::stoi(value);
             // An empty result accepts the value; a string refuses it and becomes the message of a
             // `badValue` error.
             return {};
           },
           .missing = "--count takes a number"},
          {.name = "--loud",
           .help = "say it louder",
           .parse = storeValue(&OptionTableSample::loud, true),
           .alias = "-l"},
          {.name = "--tag",
           .argument = "T",
           .help = "a tag (may repeat)",
           .parse = [](OptionTableSample& options, const std::string& value) -> FlagResult {
             options.tags.push_back(value);
             return {};
           }},
      },
      [](OptionTableSample& options, const std::string& word) -> FlagResult {
        if (word == "bad") return std::string("no bad words");
        options.words.push_back(word);
        return {};
      });
  return table;
}

TEST(OptionTableTest, ParsesValuesSwitchesRepeatsAndWordsInOrder) {
  OptionTableSample options;
  // Words may stand between flags, and "-l" reaches the same callback as "--loud". The "" after
  // "--tag" is taken as its value.
  const auto parsed =
      sampleOptionTable().parse({"first", "--name", "a", "--tag", "x", "-l", "--name", "b", "--tag",
                                 "", "second", "--count", "12"},
                                options);
  ASSERT_TRUE(parsed.ok()) << parsed.error().flag;
  EXPECT_EQ(options.name, "b");  // a value flag given twice: the last one holds
  EXPECT_EQ(options.tags, (std::vector<std::string>{"x", ""}));  // a repeat appends
  EXPECT_TRUE(options.loud);
  EXPECT_EQ(options.count, 12);
  EXPECT_EQ(options.words, (std::vector<std::string>{"first", "second"}));
}

TEST(OptionTableTest, StartsAtTheFirstArgumentItIsGiven) {
  OptionTableSample options;
  // Index 1 skips "--bogus", which would be refused as an unknown flag if parsing began at 0.
  ASSERT_TRUE(sampleOptionTable().parse({"--bogus", "--loud"}, options, 1).ok());
  EXPECT_TRUE(options.loud);
}

TEST(OptionTableTest, RefusalsNameTheFlagAndWhatIsWrong) {
  using Kind = OptionError::Kind;
  struct Row {
    std::vector<std::string> arguments;
    Kind kind;
    // For a refused word this is the word itself.
    const char* flag;
    // Empty unless the row's `missing` text or a callback supplies one.
    const char* message;
  };
  const Row rows[] = {
      {{"--bogus"}, Kind::unknownFlag, "--bogus", ""},
      {{"-x", "--loud"}, Kind::unknownFlag, "-x", ""},
      {{""}, Kind::unknownFlag, "", ""},                  // an empty word is no word
      {{"--name=a"}, Kind::unknownFlag, "--name=a", ""},  // values come separately
      {{"--loud", "--name"}, Kind::missingValue, "--name", ""},
      {{"--path", ""}, Kind::missingValue, "--path", ""},  // empty counts as missing here
      {{"--count"}, Kind::missingValue, "--count", "--count takes a number"},
      {{"--count", "1x"}, Kind::badValue, "--count", "--count takes a number, not '1x'"},
      {{"--count", ""}, Kind::badValue, "--count", "--count takes a number, not ''"},
      {{"bad", "--bogus"}, Kind::badValue, "bad", "no bad words"},  // the first problem only
  };
  for (const Row& row : rows) {
    OptionTableSample options;
    const auto parsed = sampleOptionTable().parse(row.arguments, options);
    // Stops the test here if the row was accepted, since the next lines read the error.
    ASSERT_FALSE(parsed.ok()) << row.flag;
    EXPECT_EQ(parsed.error().kind, row.kind) << row.flag;
    EXPECT_EQ(parsed.error().flag, row.flag);
    EXPECT_EQ(parsed.error().message, row.message);
  }
}

TEST(OptionTableTest, WithoutAPositionalEveryWordIsAnUnknownFlag) {
  const OptionTable<OptionTableSample> table(
      {{.name = "--loud", .help = "", .parse = storeValue(&OptionTableSample::loud, true)}});
  OptionTableSample options;
  const auto parsed = table.parse({"word"}, options);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().kind, OptionError::Kind::unknownFlag);
}

TEST(OptionTableTest, HelpListsEveryRowInTableOrder) {
  const OptionTable<OptionTableSample> table({
      {.name = "--path", .argument = "DIR", .help = "where it goes\nand more", .parse = {}},
      {.name = "--a-very-long-flag",
       .argument = "VALUE",
       .help = "long",
       .parse = {},
       .details = "    listed as it is\n"},
      {.name = "--loud", .help = "louder", .parse = {}, .alias = "-l"},
  });
  // The help column starts at 16: "  --path DIR" takes 12 characters and gets 4 spaces, and its
  // second line is indented by 16. The long flag takes 26, past the column, so two spaces separate
  // it from its help. Details follow unindented, and the alias is not printed.
  EXPECT_EQ(table.help(16),
            "  --path DIR    where it goes\n"
            "                and more\n"
            "  --a-very-long-flag VALUE  long\n"
            "    listed as it is\n"
            "  --loud        louder\n");
}

}  // namespace
}  // namespace platform::options
