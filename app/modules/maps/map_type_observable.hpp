#pragma once

#include "app/core/observable.hpp"
#include "platform/maps/map_type.hpp"

namespace korvane {

/// The map types a user picks from, as one stream shared by the map screens and the popup.
using MapTypeObservable = Observable<platform::MapType>;

}  // namespace korvane
