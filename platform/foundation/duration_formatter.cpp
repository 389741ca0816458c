#include "platform/foundation/duration_formatter.hpp"

#include <unicode/listformatter.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

namespace platform {
namespace {

enum class Unit { hour, minute, second };

struct Field {
  Unit unit;
  std::int64_t value;  // in `unit`, never negative
};

icu::MeasureUnit icuUnit(Unit unit) {
  switch (unit) {
    case Unit::hour:
      return icu::MeasureUnit::getHour();
    case Unit::minute:
      return icu::MeasureUnit::getMinute();
    case Unit::second:
      break;
  }
  return icu::MeasureUnit::getSecond();
}

// Splits `total` seconds into the units in `units`, largest first; the rest below the smallest
// unit is dropped.
std::vector<Field> split(std::int64_t total, const DurationFormatter::AllowedUnits& units) {
  std::vector<Field> fields;
  fields.reserve(3);  // hours, minutes, seconds at most: one allocation, not one per unit
  if (units.hour) {
    fields.push_back({Unit::hour, total / 3600});
    total %= 3600;
  }
  if (units.minute) {
    fields.push_back({Unit::minute, total / 60});
    total %= 60;
  }
  if (units.second) fields.push_back({Unit::second, total});
  return fields;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

}  // namespace

struct DurationFormatter::Impl {
  // Guards every member below: settings and the ICU objects built for them (ICU's MeasureFormat
  // and ListFormatter are not documented safe for concurrent use).
  mutable std::mutex mutex;
  UnitsStyle style;
  AllowedUnits units;
  ZeroFormattingBehavior zeros;
  std::optional<Calendar> calendar;

  // Cache for `cachedLocale` and `cachedStyle`; rebuilt when either differs from a call's.
  mutable std::string cachedLocale;
  mutable std::optional<UnitsStyle> cachedStyle;
  mutable std::unique_ptr<icu::MeasureFormat> numeric;  // positional
  mutable std::unique_ptr<icu::ListFormatter> list;     // abbreviated, short_
  mutable std::optional<icu::number::LocalizedNumberFormatter> plainNumber;
  // abbreviated, short_: one formatter per unit, and the same with two digits (pad). ICU
  // compiles a formatter after a few uses, so reusing them is what makes a call cheap.
  mutable std::vector<icu::number::LocalizedNumberFormatter> unitNumbers;  // by Unit
  mutable std::vector<icu::number::LocalizedNumberFormatter> paddedUnitNumbers;
  // The texts of small values with their unit (minutes and seconds stay below 60), made once per
  // locale and style: formatting them is most of a call's cost, and a clock shows them each
  // second. In UTF-8, as the result is: joined by hand, a text is appended as it is. By padding,
  // unit and value; an empty text is not made yet.
  static constexpr std::int64_t kRememberedValues = 100;
  mutable std::vector<std::string> unitTexts;
  // The list's joins for two and three units, as the texts between and around the units: joining
  // them by hand costs a tenth of ICU's formatting, which a clock pays each second. Not made
  // where ICU picks a join by the next unit's first letters (Spanish, Hebrew): such a list is
  // always formatted by ICU.
  static constexpr std::size_t kMaxFields = 3;
  struct ListJoins {
    bool made = false;
    std::vector<std::string> pieces;  // UTF-8, one more than the units; empty: ask ICU
  };
  mutable std::array<ListJoins, kMaxFields + 1> listJoins;  // by count of units
  mutable bool joinsByHand = false;

  const std::vector<std::string>& joins(std::size_t count) const {
    ListJoins& joins = listJoins[count];
    if (joins.made) return joins.pieces;
    joins.made = true;
    if (!joinsByHand) return joins.pieces;
    // Private-use characters stand for the units: no locale's join contains them.
    std::array<icu::UnicodeString, kMaxFields> marks;
    for (std::size_t i = 0; i < count; ++i) marks[i] = icu::UnicodeString(UChar(0xE000 + i));
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString joined;
    list->format(marks.data(), static_cast<int32_t>(count), joined, status);
    if (U_FAILURE(status)) return joins.pieces;
    std::vector<icu::UnicodeString> pieces;
    int32_t from = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const int32_t at = joined.indexOf(marks[i], from);
      if (at < 0) return joins.pieces;
      pieces.emplace_back(joined, from, at - from);  // copies, not views into `joined`
      from = at + 1;
    }
    pieces.emplace_back(joined, from);
    for (const icu::UnicodeString& piece : pieces) {
      for (const icu::UnicodeString& mark : marks) {
        if (!mark.isEmpty() && piece.indexOf(mark) >= 0) return joins.pieces;
      }
    }
    for (const icu::UnicodeString& piece : pieces) joins.pieces.push_back(utf8(piece));
    return joins.pieces;
  }

  std::string unitText(Unit unit, bool padded, std::int64_t value, UErrorCode& status) const {
    const auto& format = (padded ? paddedUnitNumbers : unitNumbers)[static_cast<std::size_t>(unit)];
    if (value < 0 || value >= kRememberedValues) {
      return utf8(format.formatInt(value, status).toString(status));
    }
    std::string& text = unitTexts[static_cast<std::size_t>(
        ((padded ? 3 : 0) + static_cast<std::int64_t>(unit)) * kRememberedValues + value)];
    if (text.empty()) {
      text = utf8(format.formatInt(value, status).toString(status));
      if (U_FAILURE(status)) text.clear();
    }
    return text;
  }

  void prepare(const std::string& localeId, UnitsStyle forStyle) const {
    if (cachedStyle == forStyle && cachedLocale == localeId) return;
    const icu::Locale locale = icu::Locale::createCanonical(localeId.c_str());
    UErrorCode status = U_ZERO_ERROR;
    numeric.reset();
    list.reset();
    unitNumbers.clear();
    paddedUnitNumbers.clear();
    unitTexts.assign(forStyle == UnitsStyle::positional ? 0 : 6 * kRememberedValues, {});
    listJoins = {};
    const std::string_view language = locale.getLanguage();
    joinsByHand = language != "es" && language != "he" && language != "iw";
    if (forStyle == UnitsStyle::positional) {
      numeric = std::make_unique<icu::MeasureFormat>(locale, UMEASFMT_WIDTH_NUMERIC, status);
    } else {
      list.reset(icu::ListFormatter::createInstance(
          locale, ULISTFMT_TYPE_UNITS,
          forStyle == UnitsStyle::short_ ? ULISTFMT_WIDTH_SHORT : ULISTFMT_WIDTH_NARROW, status));
      const auto base = icu::number::NumberFormatter::withLocale(locale)
                            .unitWidth(forStyle == UnitsStyle::short_ ? UNUM_UNIT_WIDTH_SHORT
                                                                      : UNUM_UNIT_WIDTH_NARROW)
                            .grouping(UNUM_GROUPING_OFF);
      for (const Unit unit : {Unit::hour, Unit::minute, Unit::second}) {
        unitNumbers.push_back(base.unit(icuUnit(unit)));
        paddedUnitNumbers.push_back(
            unitNumbers.back().integerWidth(icu::number::IntegerWidth::zeroFillTo(2)));
      }
    }
    if (U_FAILURE(status)) {
      numeric.reset();
      list.reset();
    }
    plainNumber = icu::number::NumberFormatter::withLocale(locale).grouping(UNUM_GROUPING_OFF);
    cachedLocale = localeId;
    cachedStyle = forStyle;
  }

  std::optional<std::string> positional(std::vector<Field> fields, bool negative) const {
    // Only as many leading zero units are dropped as keep minutes and seconds together.
    if (zeros == ZeroFormattingBehavior::default_) {
      while (fields.size() > 2 && fields.front().value == 0) fields.erase(fields.begin());
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    if (fields.size() == 1) {
      text = plainNumber->formatInt(fields.front().value, status).toString(status);
    } else {
      if (!numeric) return std::nullopt;
      std::vector<icu::Measure> measures;
      measures.reserve(fields.size());
      for (const Field& field : fields) {
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(field.value)),
                              icuUnit(field.unit).clone(), status);
      }
      icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
      numeric->formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text,
                              position, status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    return (negative ? "-" : "") + utf8(text);
  }

  std::optional<std::string> worded(std::vector<Field> fields, bool negative) const {
    if (zeros == ZeroFormattingBehavior::default_) {
      std::vector<Field> nonZero;
      nonZero.reserve(fields.size());
      for (const Field& field : fields) {
        if (field.value != 0) nonZero.push_back(field);
      }
      // All zero: the smallest allowed unit says "0s".
      if (nonZero.empty()) nonZero.push_back({fields.back().unit, 0});
      fields = std::move(nonZero);
    }
    if (!list) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::array<std::string, kMaxFields> parts;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const bool padded = zeros == ZeroFormattingBehavior::pad && i > 0;
      const std::int64_t value = (negative && i == 0) ? -fields[i].value : fields[i].value;
      parts[i] = unitText(fields[i].unit, padded, value, status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    const std::vector<std::string>& pieces = joins(fields.size());
    if (pieces.empty()) {
      std::array<icu::UnicodeString, kMaxFields> unicodeParts;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        unicodeParts[i] = icu::UnicodeString::fromUTF8(parts[i]);
      }
      icu::UnicodeString text;
      list->format(unicodeParts.data(), static_cast<int32_t>(fields.size()), text, status);
      if (U_FAILURE(status)) return std::nullopt;
      return utf8(text);
    }
    std::string text = pieces.front();
    for (std::size_t i = 0; i < fields.size(); ++i) (text += parts[i]) += pieces[i + 1];
    return text;
  }
};

DurationFormatter::DurationFormatter(UnitsStyle style, AllowedUnits units,
                                     ZeroFormattingBehavior zeros)
    : impl_(std::make_unique<Impl>()) {
  impl_->style = style;
  impl_->units = units;
  impl_->zeros = zeros;
}

DurationFormatter::~DurationFormatter() = default;

void DurationFormatter::setUnitsStyle(UnitsStyle style) {
  std::lock_guard lock(impl_->mutex);  // guards the settings
  impl_->style = style;
}

void DurationFormatter::setAllowedUnits(AllowedUnits units) {
  std::lock_guard lock(impl_->mutex);  // guards the settings
  impl_->units = units;
}

void DurationFormatter::setZeroFormattingBehavior(ZeroFormattingBehavior zeros) {
  std::lock_guard lock(impl_->mutex);  // guards the settings
  impl_->zeros = zeros;
}

void DurationFormatter::setCalendar(std::optional<Calendar> calendar) {
  std::lock_guard lock(impl_->mutex);  // guards the settings
  impl_->calendar = std::move(calendar);
}

DurationFormatter::UnitsStyle DurationFormatter::unitsStyle() const {
  std::lock_guard lock(impl_->mutex);  // guards the settings
  return impl_->style;
}

DurationFormatter::AllowedUnits DurationFormatter::allowedUnits() const {
  std::lock_guard lock(impl_->mutex);  // guards the settings
  return impl_->units;
}

DurationFormatter::ZeroFormattingBehavior DurationFormatter::zeroFormattingBehavior() const {
  std::lock_guard lock(impl_->mutex);  // guards the settings
  return impl_->zeros;
}

std::optional<Calendar> DurationFormatter::calendar() const {
  std::lock_guard lock(impl_->mutex);  // guards the settings
  return impl_->calendar;
}

std::optional<std::string> DurationFormatter::string(TimeInterval seconds) const {
  // 2^53: the largest count of whole seconds a double holds exactly.
  constexpr double kLargest = 9007199254740992.0;
  if (!std::isfinite(seconds) || std::fabs(seconds) > kLargest) return std::nullopt;
  std::lock_guard lock(impl_->mutex);  // guards settings and caches for the whole formatting
  AllowedUnits units = impl_->units;
  if (!units.hour && !units.minute && !units.second) return std::nullopt;
  const std::string localeId =
      (impl_->calendar ? impl_->calendar->locale() : Locale::current()).identifier();
  impl_->prepare(localeId, impl_->style);
  // Digit fields have no gaps: hours and seconds alone still show the minutes between them.
  if (impl_->style == UnitsStyle::positional && units.hour && units.second) units.minute = true;
  const auto total = static_cast<std::int64_t>(std::fabs(seconds));  // cut toward zero
  const std::vector<Field> fields = split(total, units);
  // A duration that is cut to nothing shows no minus sign.
  const bool negative = seconds < 0 && std::any_of(fields.begin(), fields.end(),
                                                   [](const Field& f) { return f.value; });
  if (impl_->style == UnitsStyle::positional) return impl_->positional(fields, negative);
  return impl_->worded(fields, negative);
}

}  // namespace platform
