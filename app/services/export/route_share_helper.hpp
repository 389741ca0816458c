#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/date_formatter.hpp"
#include "tracking/route.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// The subject and text by which a trip is shared:
///   subject  "Korvane - " + the trip's name
///   text     "On Mar 13, 2023 I rode 12.3km in 1h02m05s using Korvane #korvane" + "\n" + link
/// The distance is in the user's units with one fraction digit and no space before the unit;
/// the time is the compact duration with hours always shown. A value.
class RouteShareHelper {
 public:
  /// The product's page, the second line of every share text.
  static constexpr std::string_view kStorePageLink = "https://korvane.app";

  struct ShareContent {
    std::string subject;
    std::string text;
    bool operator==(const ShareContent&) const = default;
  };

  /// `dateFormatter` writes the trip's date; by default "MMM dd, yyyy" in the device's locale
  /// and time zone.
  explicit RouteShareHelper(
      std::shared_ptr<const trellium::IUnitsProvider> unitsProvider,
      platform::DateFormatter dateFormatter = platform::DateFormatter("MMM dd, yyyy"));

  ShareContent shareContent(const trellium::Route& route) const;

 private:
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider_;
  platform::DateFormatter dateFormatter_;
};

}  // namespace korvane
