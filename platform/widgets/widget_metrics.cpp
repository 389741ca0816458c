#include "platform/widgets/widget_metrics.hpp"

#include <array>

namespace platform::widgets {
namespace {

struct ProfileSizes {
  std::string_view profile;
  std::array<Size, 6> sizes;  // by the family's raw value
};

// Home-screen sizes follow each screen's width; the lock-screen slots are the same on phones
// and a little smaller on the narrow classic phone.
constexpr std::array kSizes = {
    ProfileSizes{"phone",
                 {Size{170, 170}, Size{364, 170}, Size{364, 382}, Size{76, 76}, Size{172, 76},
                  Size{64, 64}}},
    ProfileSizes{"phone-classic",
                 {Size{148, 148}, Size{321, 148}, Size{321, 324}, Size{68, 68}, Size{160, 68},
                  Size{60, 60}}},
    ProfileSizes{"tablet",
                 {Size{155, 155}, Size{342, 155}, Size{342, 342}, Size{76, 76}, Size{172, 76},
                  Size{64, 64}}},
};

}  // namespace

std::optional<Size> widgetSize(std::string_view profile, WidgetFamily family) {
  for (const ProfileSizes& row : kSizes) {
    if (row.profile == profile) return row.sizes[static_cast<std::size_t>(rawValue(family))];
  }
  return std::nullopt;
}

double contentMargin(WidgetFamily family, bool marginsDisabled) {
  if (marginsDisabled || isAccessory(family)) return 0;
  return kSystemContentMargin;
}

}  // namespace platform::widgets
