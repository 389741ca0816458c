/*
 * Makes constraint records and switches whole sets by priority. setPriorities() writes every
 * record, which is what lets isOn() judge a set by its first one.
 */
#include "app/kit/constraint_sets.hpp"

namespace korvane {

std::shared_ptr<platform::LayoutConstraint> constraintRecord(
    const std::shared_ptr<platform::View>& first, platform::LayoutAttribute a,
    const std::shared_ptr<platform::View>& second, platform::LayoutAttribute b, float priority,
    double constant) {
  auto constraint =
      platform::LayoutAnchor(first, a).constraint(platform::LayoutAnchor(second, b), constant);
  constraint->setPriority(priority);
  return constraint;
}

void setPriorities(const ConstraintSet& constraints, float priority) {
  for (const auto& constraint : constraints) constraint->setPriority(priority);
}

bool isOn(const ConstraintSet& constraints, float onPriority) {
  // An empty set counts as off, which also keeps front() from being called on an empty vector.
  return !constraints.empty() && constraints.front()->priority() >= onPriority;
}

}  // namespace korvane
