// The texts an app second formats, each beside the ICU calls that wrote it before, measured in
// alternating batches of the same inputs so that both see the same machine load:
//
//   NumberText    NumberFormatter::string (ASCII-digit locale), against ICU's formatDouble
//                 per call
//   NumberRanges  Formatter::numberRanges, against the digit-run regular expression
//   TripClock     DurationFormatter, abbreviated and padded, against ICU's unit numbers and
//                 list per call
//
// Counters: ns_per_text (median batch), ns_per_text_anchor, and x_anchor, the ratio of the two
// medians (below 1: cheaper than the ICU path it replaces).

#include <benchmark/benchmark.h>
#include <unicode/listformatter.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include <array>
#include <string>
#include <vector>

#include "bench/wall_clock.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/foundation/duration_formatter.hpp"
#include "platform/foundation/number_formatter.hpp"
#include "platform/foundation/regular_expression.hpp"
#include "tracking/formatter.hpp"

namespace {

using korvane::bench::medianOf;
using korvane::bench::secondsOf;

constexpr int kBatch = 2000;  // texts per timed batch
constexpr const char* kLocale = "en_US";

// Runs `candidate` and `anchor` over `kBatch` inputs each per iteration, in turn, and reports the
// medians of both and their ratio.
template <typename Candidate, typename Anchor>
void compare(benchmark::State& state, Candidate&& candidate, Anchor&& anchor) {
  std::vector<double> mine;
  std::vector<double> theirs;
  for (auto _ : state) {
    mine.push_back(secondsOf([&] {
      for (int i = 0; i < kBatch; ++i) candidate(i);
    }));
    state.PauseTiming();
    theirs.push_back(secondsOf([&] {
      for (int i = 0; i < kBatch; ++i) anchor(i);
    }));
    state.ResumeTiming();
  }
  const double mineMedian = medianOf(mine);
  const double theirMedian = medianOf(theirs);
  state.counters["ns_per_text"] = mineMedian * 1e9 / kBatch;
  state.counters["ns_per_text_anchor"] = theirMedian * 1e9 / kBatch;
  state.counters["x_anchor"] = mineMedian / theirMedian;
}

// Speeds and distances of a drive, in km/h and km, as the read-outs show them.
double formattingBenchValue(int i) {
  return i % 2 == 0 ? (i % 160) * 0.7731 : i * 0.01537;
}

void BM_NumberText(benchmark::State& state) {
  const platform::NumberFormatter formatter(platform::Locale(kLocale), 1);
  UErrorCode status = U_ZERO_ERROR;
  const auto icu = icu::number::NumberFormatter::withLocale(icu::Locale(kLocale))
                       .precision(icu::number::Precision::fixedFraction(1))
                       .roundingMode(UNUM_ROUND_DOWN)
                       .grouping(UNUM_GROUPING_AUTO)
                       .sign(UNUM_SIGN_NEGATIVE);
  compare(
      state, [&](int i) { benchmark::DoNotOptimize(formatter.string(formattingBenchValue(i))); },
      [&](int i) {
        std::string text;
        icu.formatDouble(formattingBenchValue(i), status).toString(status).toUTF8String(text);
        benchmark::DoNotOptimize(text);
      });
}

void BM_NumberRanges(benchmark::State& state) {
  const std::array<std::string, 4> texts = {"36.0km/h", "1,234.5km", "01h02m03s", "-12m"};
  const platform::RegularExpression expression("[\\p{Nd}+\\-\\x{2212}]+");
  compare(
      state,
      [&](int i) { benchmark::DoNotOptimize(trellium::Formatter::numberRanges(texts[i % 4])); },
      [&](int i) {
        std::vector<platform::Utf16Range> ranges;
        for (const auto& match : expression.matches(texts[i % 4])) ranges.push_back(match.utf16);
        benchmark::DoNotOptimize(ranges);
      });
}

void BM_TripClock(benchmark::State& state) {
  using platform::DurationFormatter;
  DurationFormatter formatter(DurationFormatter::UnitsStyle::abbreviated,
                              DurationFormatter::kHoursMinutesSeconds,
                              DurationFormatter::ZeroFormattingBehavior::pad);
  formatter.setCalendar(platform::Calendar(platform::Locale(kLocale), platform::TimeZone("UTC")));
  // The ICU objects the formatter keeps, used as it used them before: every unit number
  // formatted afresh each call.
  const icu::Locale locale(kLocale);
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::ListFormatter> list(icu::ListFormatter::createInstance(
      locale, ULISTFMT_TYPE_UNITS, ULISTFMT_WIDTH_NARROW, status));
  const auto base = icu::number::NumberFormatter::withLocale(locale)
                        .unitWidth(UNUM_UNIT_WIDTH_NARROW)
                        .grouping(UNUM_GROUPING_OFF);
  const auto hours = base.unit(icu::MeasureUnit::getHour());
  const auto minutes = base.unit(icu::MeasureUnit::getMinute())
                           .integerWidth(icu::number::IntegerWidth::zeroFillTo(2));
  const auto seconds = base.unit(icu::MeasureUnit::getSecond())
                           .integerWidth(icu::number::IntegerWidth::zeroFillTo(2));
  compare(
      state, [&](int i) { benchmark::DoNotOptimize(formatter.string(1800 + i)); },
      [&](int i) {
        const int total = 1800 + i;
        const icu::UnicodeString parts[] = {
            hours.formatInt(total / 3600, status).toString(status),
            minutes.formatInt(total / 60 % 60, status).toString(status),
            seconds.formatInt(total % 60, status).toString(status)};
        icu::UnicodeString joined;
        list->format(parts, 3, joined, status);
        std::string text;
        joined.toUTF8String(text);
        benchmark::DoNotOptimize(text);
      });
}

BENCHMARK(BM_NumberText)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_NumberRanges)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_TripClock)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
