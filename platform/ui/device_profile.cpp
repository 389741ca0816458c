/*
 * Holds a constant table of device models and builds ready-made profiles around its entries. Each
 * factory looks up its model by identifier and writes out the screen's measures itself, while
 * named() maps a name to a factory. A factory builds a new profile at each call, so a caller can
 * change its copy without affecting others.
 */
#include "platform/ui/device_profile.hpp"

#include <array>

namespace platform {

namespace {

// Lives as long as the program, which keeps the span from catalogue() and the string views in
// copied models valid.
constexpr std::array<DeviceModel, 4> kCatalogue{{
    {"phone-sensor-housing", "Korvane Phone", UserInterfaceIdiom::phone, true},
    {"phone-classic", "Korvane Phone Classic", UserInterfaceIdiom::phone, false},
    {"phone-compact", "Korvane Phone Compact", UserInterfaceIdiom::phone, false},
    {"tablet", "Korvane Tablet", UserInterfaceIdiom::pad, false},
}};

DeviceModel catalogueModel(std::string_view identifier) {
  // The identifier must be in kCatalogue, since an empty optional has no value to dereference.
  // Renaming an entry there means changing the factory that asks for it.
  return *DeviceModel::withIdentifier(identifier);
}

}  // namespace

std::span<const DeviceModel> DeviceModel::catalogue() {
  return kCatalogue;
}

// Needs an exact match: "phone" names a profile but no model, so it gives an empty result here.
std::optional<DeviceModel> DeviceModel::withIdentifier(std::string_view identifier) {
  for (const auto& entry : kCatalogue) {
    if (entry.identifier == identifier) return entry;
  }
  return std::nullopt;
}

DeviceProfile DeviceProfile::phone() {
  // The insets read top, left, bottom, right. At scale 3 the screen is 1170 by 2532 pixels. The
  // portrait top inset of 47 becomes 47 on both sides in landscape.
  return DeviceProfile{.name = "phone",
                       .model = catalogueModel("phone-sensor-housing"),
                       .screenWidth = 390,
                       .screenHeight = 844,
                       .scale = 3,
                       .portraitSafeArea = {47, 0, 34, 0},
                       .landscapeSafeArea = {0, 47, 21, 47},
                       .supportedOrientations = InterfaceOrientationMask::allButUpsideDown()};
}

DeviceProfile DeviceProfile::phoneClassic() {
  return DeviceProfile{.name = "phone-classic",
                       .model = catalogueModel("phone-classic"),
                       .screenWidth = 375,
                       .screenHeight = 667,
                       .scale = 2,
                       .portraitSafeArea = {20, 0, 0, 0},
                       .landscapeSafeArea = {0, 0, 0, 0},
                       .supportedOrientations = InterfaceOrientationMask::allButUpsideDown()};
}

DeviceProfile DeviceProfile::tablet() {
  return DeviceProfile{.name = "tablet",
                       .model = catalogueModel("tablet"),
                       .screenWidth = 820,
                       .screenHeight = 1180,
                       .scale = 2,
                       .portraitSafeArea = {24, 0, 20, 0},
                       .landscapeSafeArea = {24, 0, 20, 0},
                       .supportedOrientations = InterfaceOrientationMask::all()};
}

std::optional<DeviceProfile> DeviceProfile::named(std::string_view name) {
  if (name == "phone") return phone();
  if (name == "phone-classic") return phoneClassic();
  if (name == "tablet") return tablet();
  return std::nullopt;
}

}  // namespace platform
