#pragma once

// What the app and its extensions share on disk: the app group, the user-defaults suite the
// widget payloads live in, and the folder of trip previews in the group's container. Every
// program takes these from here, so they cannot drift apart.

#include <string_view>

namespace korvane {

/// The app group of Korvane, Quillet and Tamsel; its container is <data>/Group/<identifier>/.
inline constexpr std::string_view kAppGroupIdentifier = "group.org.korvane.Korvane";
/// The shared suite is the one named after the group.
inline constexpr std::string_view kAppGroupSuiteName = kAppGroupIdentifier;
/// The previews' folder in the group's container (and in the app's documents).
inline constexpr std::string_view kRoutePreviewsFolderName = "Route_Map_Previews";
/// The app's own URL scheme: "orrashi-korvane://" opens the app and nothing more.
inline constexpr std::string_view kAppURLScheme = "orrashi-korvane";
inline constexpr std::string_view kAppOpenURL = "orrashi-korvane://";

}  // namespace korvane
