/*
 * Builds constraints from anchors and moves them in and out of the view that holds them. The
 * anchor methods all end in LayoutConstraint::create, which yields an inactive constraint;
 * setActive then finds the holding view and hands the constraint to it. Activity is not stored as
 * a flag: it is whether holder_ still points at a living view, so a constraint turns inactive when
 * its holder is destroyed. Setters reach the holder through touch to ask for layout.
 */
#include "platform/ui/layout_constraint.hpp"

#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/view.hpp"

namespace platform {

namespace {

// The nearest view that has both items in its subtree (either item itself included).
std::shared_ptr<View> commonAncestor(const std::shared_ptr<View>& a,
                                     const std::shared_ptr<View>& b) {
  // With no second item to include, the first item holds the constraint itself, as for a fixed
  // width.
  if (!b) return a;
  // Climbs from a, starting with a itself, so the first view that contains b is also the nearest.
  // Views in separate trees run out of superviews and give null.
  for (auto v = a; v; v = v->superview()) {
    if (b->isDescendant(v.get())) return v;
  }
  return nullptr;
}

constexpr std::pair<LayoutAttribute, std::string_view> kAttributeNames[] = {
    {LayoutAttribute::left, "left"},       {LayoutAttribute::right, "right"},
    {LayoutAttribute::top, "top"},         {LayoutAttribute::bottom, "bottom"},
    {LayoutAttribute::leading, "leading"}, {LayoutAttribute::trailing, "trailing"},
    {LayoutAttribute::width, "width"},     {LayoutAttribute::height, "height"},
    {LayoutAttribute::centerX, "centerX"}, {LayoutAttribute::centerY, "centerY"},
};

}  // namespace

std::string_view toString(LayoutAttribute attribute) {
  for (const auto& [a, name] : kAttributeNames) {
    if (a == attribute) return name;
  }
  return "";
}

std::optional<LayoutAttribute> layoutAttributeNamed(std::string_view name) {
  for (const auto& [a, n] : kAttributeNames) {
    if (n == name) return a;
  }
  return std::nullopt;
}

// The second argument here is the constant, with a multiplier of 1; scaling another anchor takes
// the three-argument overload.
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraint(const LayoutAnchor& equalTo,
                                                           double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::equal, equalTo, 1, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintGreaterThanOrEqual(
    const LayoutAnchor& other, double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::greaterThanOrEqual, other, 1, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintLessThanOrEqual(const LayoutAnchor& other,
                                                                          double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::lessThanOrEqual, other, 1, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraint(double equalToConstant) const {
  return LayoutConstraint::create(*this, LayoutRelation::equal, std::nullopt, 1, equalToConstant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraint(const LayoutAnchor& equalTo,
                                                           double multiplier,
                                                           double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::equal, equalTo, multiplier, constant);
}

LayoutConstraint::LayoutConstraint(LayoutAnchor first, LayoutRelation relation,
                                   std::optional<LayoutAnchor> second, double multiplier,
                                   double constant)
    : first_(std::move(first)),
      relation_(relation),
      second_(std::move(second)),
      multiplier_(multiplier),
      constant_(constant) {}

std::shared_ptr<LayoutConstraint> LayoutConstraint::create(LayoutAnchor first,
                                                           LayoutRelation relation,
                                                           std::optional<LayoutAnchor> second,
                                                           double multiplier, double constant) {
  // The constructor is private, which rules out make_shared. Shared ownership is required because
  // setActive calls shared_from_this.
  return std::shared_ptr<LayoutConstraint>(
      new LayoutConstraint(std::move(first), relation, std::move(second), multiplier, constant));
}

void LayoutConstraint::touch() {
  // An inactive constraint has no holder, so its changes are just stored until it is activated.
  if (auto holder = holder_.lock()) holder->setNeedsLayout();
}

void LayoutConstraint::setConstant(double constant) {
  if (constant_ == constant) return;
  constant_ = constant;
  touch();
}

void LayoutConstraint::setPriority(float priority) {
  // Clamped to the range 1 to 1000: 0 becomes 1 and 1500 becomes 1000.
  priority_ = priority < 1
                  ? 1
                  : (priority > LayoutPriority::required ? LayoutPriority::required : priority);
  touch();
}

void LayoutConstraint::setActive(bool active) {
  // Repeating the current state does nothing, so a constraint is not added to its holder twice.
  if (active == isActive()) return;
  if (!active) {
    if (auto holder = holder_.lock()) holder->removeConstraint(shared_from_this());
    return;
  }
  auto first = firstItem();
  auto second = secondItem();
  // A first item that has already been destroyed also leaves no ancestor and ends in the fatal
  // error below.
  auto ancestor = first ? commonAncestor(first, second) : nullptr;
  if (!ancestor) {
    fatalError("Unable to activate constraint: its items have no common ancestor");
  }
  ancestor->addConstraint(shared_from_this());
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  // Activated one by one in list order, so the items must already share a view tree; null entries
  // are not allowed.
  for (const auto& c : constraints) c->setActive(true);
}

void LayoutConstraint::deactivate(
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints) c->setActive(false);
}

}  // namespace platform
