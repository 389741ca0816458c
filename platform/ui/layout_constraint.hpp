#pragma once

// Layout constraints as data: each screen's layout code reads their constants and priorities;
// there is no general solver.
//
// Invariants:
//   1. An active constraint is held by exactly one view: the nearest common ancestor of its
//      items (the first item alone when there is no second). Inactive constraints are held
//      only by whoever created them.
//   2. Activating a constraint whose items share no ancestor is a programming error and stops
//      the program, as on the phone platform.
//   3. Changing constant, priority or activity asks the holding view for layout.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class View;

enum class LayoutAttribute {
  left,
  right,
  top,
  bottom,
  leading,
  trailing,
  width,
  height,
  centerX,
  centerY
};
enum class LayoutRelation { lessThanOrEqual, equal, greaterThanOrEqual };

/// The anchor's name as scenes write it ("leading", "centerX", ...).
std::string_view toString(LayoutAttribute attribute);
/// The attribute of an anchor name; empty for an unknown name.
std::optional<LayoutAttribute> layoutAttributeNamed(std::string_view name);

/// Priorities from 1 to 1000; the platform's named steps.
struct LayoutPriority {
  static constexpr float required = 1000;
  static constexpr float defaultHigh = 750;
  static constexpr float defaultLow = 250;
  static constexpr float fittingSizeLevel = 50;
};

class LayoutConstraint;

/// One edge, centre or dimension of a view (or of its safe area).
class LayoutAnchor {
 public:
  LayoutAnchor(std::weak_ptr<View> item, LayoutAttribute attribute, bool safeArea = false)
      : item_(std::move(item)), attribute_(attribute), safeArea_(safeArea) {}

  std::shared_ptr<View> item() const { return item_.lock(); }
  LayoutAttribute attribute() const { return attribute_; }
  /// True for an anchor of the view's safe-area guide.
  bool isSafeAreaGuide() const { return safeArea_; }
  bool isDimension() const {
    return attribute_ == LayoutAttribute::width || attribute_ == LayoutAttribute::height;
  }

  std::shared_ptr<LayoutConstraint> constraint(const LayoutAnchor& equalTo,
                                               double constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqual(const LayoutAnchor& other,
                                                                 double constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraintLessThanOrEqual(const LayoutAnchor& other,
                                                              double constant = 0) const;
  /// Dimensions only: a fixed size.
  std::shared_ptr<LayoutConstraint> constraint(double equalToConstant) const;
  /// Dimensions only: a multiple of another dimension.
  std::shared_ptr<LayoutConstraint> constraint(const LayoutAnchor& equalTo, double multiplier,
                                               double constant) const;

 private:
  std::weak_ptr<View> item_;
  LayoutAttribute attribute_;
  bool safeArea_;
};

/// firstItem.firstAttribute  relation  secondItem.secondAttribute * multiplier + constant
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
 public:
  static std::shared_ptr<LayoutConstraint> create(LayoutAnchor first, LayoutRelation relation,
                                                  std::optional<LayoutAnchor> second,
                                                  double multiplier, double constant);

  const LayoutAnchor& firstAnchor() const { return first_; }
  const std::optional<LayoutAnchor>& secondAnchor() const { return second_; }
  std::shared_ptr<View> firstItem() const { return first_.item(); }
  std::shared_ptr<View> secondItem() const { return second_ ? second_->item() : nullptr; }
  LayoutRelation relation() const { return relation_; }
  double multiplier() const { return multiplier_; }

  double constant() const { return constant_; }
  void setConstant(double constant);
  float priority() const { return priority_; }
  void setPriority(float priority);
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  bool isActive() const { return !holder_.expired(); }
  void setActive(bool active);
  /// The view holding the constraint while active.
  std::shared_ptr<View> holder() const { return holder_.lock(); }

  static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

 private:
  LayoutConstraint(LayoutAnchor first, LayoutRelation relation, std::optional<LayoutAnchor> second,
                   double multiplier, double constant);
  friend class View;
  void touch();

  LayoutAnchor first_;
  LayoutRelation relation_;
  std::optional<LayoutAnchor> second_;
  double multiplier_;
  double constant_;  // points
  float priority_ = LayoutPriority::required;
  std::string identifier_;
  std::weak_ptr<View> holder_;
};

}  // namespace platform
