#pragma once

// What the bridge's tests share: units in a chosen system and locale, a widget center that only
// records, and a shared suite in a scratch folder.

#include <memory>
#include <string>
#include <vector>

#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/localization/localization.hpp"
#include "platform/widgets/widget_center.hpp"
#include "tracking/units_provider.hpp"

namespace korvane::bridge_test {

class ChosenUnits final : public trellium::IUnitsSettings {
 public:
  explicit ChosenUnits(trellium::Units units) : units_(units) {}
  trellium::Units speedUnitType() const override {
    ++reads_;
    return units_;
  }
  void choose(trellium::Units units) { units_ = units; }
  /// How many times the setting was read.
  int reads() const { return reads_; }

 private:
  trellium::Units units_;
  mutable int reads_ = 0;
};

/// The unit titles of the tests. The miles title is the payloads' default unit text, so a fresh
/// install in miles writes nothing.
inline platform::LocalizationTable unitTitles() {
  return platform::LocalizationTable({{"Units__SpeedKm", "km/h"},
                                      {"Units__DistanceKm", "km"},
                                      {"Units__SpeedMiles", "mph"},
                                      {"Units__DistanceMiles", "mile"},
                                      {"Units__SpeedSi", "m/s"},
                                      {"Units__DistanceSi", "m"}});
}

struct TestUnits {
  std::shared_ptr<ChosenUnits> settings;
  std::shared_ptr<trellium::UnitsProvider> provider;
};

inline TestUnits makeUnits(trellium::Units units, const std::string& locale = "en_US") {
  auto settings = std::make_shared<ChosenUnits>(units);
  return {settings, std::make_shared<trellium::UnitsProvider>(settings, platform::Locale(locale),
                                                              unitTitles())};
}

/// Keeps the kinds it was asked to reload, in order.
class RecordingWidgetCenter final : public platform::widgets::IWidgetCenter {
 public:
  void reloadTimelines(const std::string& kind) override { kinds.push_back(kind); }
  std::vector<std::string> kinds;
};

/// A data folder of its own with the app group's suite in it.
struct ScratchSuite {
  platform::files::ScratchDirectory folder{"korvane-bridge"};
  platform::Sandbox sandbox{folder.path()};
  std::shared_ptr<platform::UserDefaults> suite = AppGroupDefaultsStorage::openSuite(sandbox);

  std::shared_ptr<AppGroupDefaultsStorage> storage() const {
    return std::make_shared<AppGroupDefaultsStorage>(suite);
  }
  /// The bytes under `key` as text; empty when there are none.
  std::string text(AppGroupStorageKey key) const {
    const std::optional<platform::Data> bytes = suite->data(std::string(keyText(key)));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }
  void setText(AppGroupStorageKey key, const std::string& text) const {
    suite->set(platform::DefaultsValue(platform::Data(text.begin(), text.end())),
               std::string(keyText(key)));
  }
};

}  // namespace korvane::bridge_test
