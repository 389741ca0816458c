#pragma once

// A program's flags as a table, one row per flag: its name, the argument it takes, its --help
// lines and how its value is parsed. The parser and --help both read the table, so a flag is
// spelled once. Flags take their value from the next argument ("--flag VALUE"); "--flag=VALUE"
// is not a form any of our programs accepts.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.hpp"

namespace platform::options {

/// What a row's parser reports: nothing on success, else what is wrong with the value.
using FlagResult = Result<void, std::string>;

/// Whether "--flag ''" is a value, or as good as none.
enum class EmptyValue { accepted, missing };

struct OptionError {
  enum class Kind { unknownFlag, missingValue, badValue };
  Kind kind = Kind::unknownFlag;
  std::string flag;     // the argument as it was given
  std::string message;  // badValue: the row's words; missingValue: the row's own, if it has some
};

template <typename Options>
struct Flag {
  std::string name;      // "--device"
  std::string argument;  // as --help shows it, "ID"; empty: a switch, which takes no value
  std::string help;      // lines break at '\n'
  std::function<FlagResult(Options&, const std::string& value)> parse;  // a switch gets ""
  EmptyValue empty = EmptyValue::accepted;
  std::string missing;  // what a missing value says, where the program's words do not fit
  std::string alias;    // a short spelling such as "-h", left out of --help
  std::string details;  // printed as it is below the help lines, such as a list of kinds
};

/// The usual words for a problem: unknown argument "X", X needs a value (or the row's own
/// words), or what the row said of the value.
std::string describeOptionError(const OptionError& error);

/// The row's line(s) in --help: "  NAME ARGUMENT" and the help from `column` on.
std::string flagHelpLines(std::string_view name, std::string_view argument, std::string_view help,
                          std::size_t column);

template <typename Options>
class OptionTable {
 public:
  /// Takes an argument that is not a flag (one that does not start with '-'); without it such
  /// an argument is an unknown flag.
  using Positional = std::function<FlagResult(Options&, const std::string& argument)>;

  explicit OptionTable(std::vector<Flag<Options>> flags, Positional positional = {})
      : flags_(std::move(flags)), positional_(std::move(positional)) {}

  const Flag<Options>* find(std::string_view name) const {
    for (const auto& flag : flags_) {
      if (flag.name == name || (!flag.alias.empty() && flag.alias == name)) return &flag;
    }
    return nullptr;
  }

  /// Parses `arguments` from `first` on into `options`, in order; stops at the first problem.
  Result<void, OptionError> parse(const std::vector<std::string>& arguments, Options& options,
                                  std::size_t first = 0) const {
    using Kind = OptionError::Kind;
    for (std::size_t i = first; i < arguments.size(); ++i) {
      const std::string& argument = arguments[i];
      const Flag<Options>* flag = find(argument);
      if (flag == nullptr) {
        if (!positional_ || argument.empty() || argument.starts_with('-')) {
          return OptionError{Kind::unknownFlag, argument, {}};
        }
        if (auto taken = positional_(options, argument); !taken.ok()) {
          return OptionError{Kind::badValue, argument, taken.error()};
        }
        continue;
      }
      std::string value;
      if (!flag->argument.empty()) {
        const bool none = i + 1 >= arguments.size() ||
                          (flag->empty == EmptyValue::missing && arguments[i + 1].empty());
        if (none) return OptionError{Kind::missingValue, argument, flag->missing};
        value = arguments[++i];
      }
      if (auto parsed = flag->parse(options, value); !parsed.ok()) {
        return OptionError{Kind::badValue, argument, parsed.error()};
      }
    }
    return {};
  }

  /// Every row's --help lines, descriptions starting at `column`.
  std::string help(std::size_t column) const {
    std::string text;
    for (const auto& flag : flags_) {
      text += flagHelpLines(flag.name, flag.argument, flag.help, column) + flag.details;
    }
    return text;
  }

 private:
  std::vector<Flag<Options>> flags_;
  Positional positional_;
};

/// A row's parser that stores the value as it is into `member`.
template <typename Options, typename Member>
auto storeInto(Member Options::*member) {
  return [member](Options& options, const std::string& value) -> FlagResult {
    options.*member = value;
    return {};
  };
}

/// A switch's parser that stores `value` into `member`.
template <typename Options, typename Member, typename Value>
auto storeValue(Member Options::*member, Value value) {
  return [member, value](Options& options, const std::string&) -> FlagResult {
    options.*member = value;
    return {};
  };
}

}  // namespace platform::options
