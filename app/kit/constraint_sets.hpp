#pragma once

// Layouts kept as data: collections of constraint records whose priorities say which set is on.
// Screens raise and lower whole collections and compute their frames from the sets that are on
// (the view layer has no solver), so one record per collection is enough to say which it is.

#include <memory>
#include <vector>

#include "platform/ui/layout_constraint.hpp"

namespace korvane {

using ConstraintSet = std::vector<std::shared_ptr<platform::LayoutConstraint>>;

/// first.a = second.b + constant, at `priority`.
std::shared_ptr<platform::LayoutConstraint> constraintRecord(
    const std::shared_ptr<platform::View>& first, platform::LayoutAttribute a,
    const std::shared_ptr<platform::View>& second, platform::LayoutAttribute b, float priority,
    double constant = 0);
void setPriorities(const ConstraintSet& constraints, float priority);
/// Whether the set is on: its first record at `onPriority` or above.
bool isOn(const ConstraintSet& constraints, float onPriority);

}  // namespace korvane
