#pragma once

// Control: a view that turns touches into events and sends them to registered actions.
//
// States: a touch going down starts tracking (highlighted, touch down); moving it beyond the
// view's bounds plus `touchSlop` is a drag exit (not highlighted), back inside a drag enter;
// lifting it inside is touch up inside, outside touch up outside; a cancel ends tracking.
// Invariants:
//   1. A disabled control tracks nothing and sends nothing; its touches go to the superview.
//   2. An action registered with a target runs only while the target lives; one without a
//      target always runs. Actions run in the order they were added.
//   3. Tap recognizers of ancestors do not start for a touch inside a control, so a button in
//      a tappable panel still gets its touch up inside.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/view.hpp"

namespace platform {

enum class ControlEvent : std::uint32_t {
  touchDown = 1u << 0,
  touchDownRepeat = 1u << 1,
  touchDragInside = 1u << 2,
  touchDragOutside = 1u << 3,
  touchDragEnter = 1u << 4,
  touchDragExit = 1u << 5,
  touchUpInside = 1u << 6,
  touchUpOutside = 1u << 7,
  touchCancel = 1u << 8,
  valueChanged = 1u << 12,
  primaryActionTriggered = 1u << 13,
  editingDidBegin = 1u << 16,
  editingChanged = 1u << 17,
  editingDidEnd = 1u << 18,
  allTouchEvents = 0x0FFFu,
  allEvents = 0xFFFFFFFFu,
};
template <>
struct IsOptionSet<ControlEvent> : std::true_type {};

/// A control's state, as a bit set; normal is the empty set.
enum class ControlState : std::uint32_t {
  normal = 0,
  highlighted = 1u << 0,
  disabled = 1u << 1,
  selected = 1u << 2,
  focused = 1u << 3,
};
template <>
struct IsOptionSet<ControlState> : std::true_type {};

enum class ContentHorizontalAlignment { center, left, right, fill, leading, trailing };
enum class ContentVerticalAlignment { center, top, bottom, fill };

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;
  /// How far outside its bounds a tracked touch still counts as inside, in points.
  static constexpr double touchSlop = 70;

  using View::View;

  // --- state ---
  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  ControlState state() const;
  ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontal_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    horizontal_ = a;
    setNeedsLayout();
  }
  ContentVerticalAlignment contentVerticalAlignment() const { return vertical_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a) {
    vertical_ = a;
    setNeedsLayout();
  }

  // --- target / action ---
  /// Runs `action` for the events while `target` lives; `name` is for inspection (the
  /// selector name a scene wires, e.g. "checkboxAction:").
  void addTarget(std::weak_ptr<const void> target, Action action, ControlEvent events,
                 std::string name = {});
  /// Runs `member` of `target` for the events while the target lives: a member function taking
  /// nothing or the sending control. `target` must be owned by a shared_ptr already (screens and
  /// views wire their own controls while they load).
  template <typename T, typename Member>
  requires std::is_member_function_pointer_v<Member>
  void addTarget(T& target, Member member, ControlEvent events, std::string name = {}) {
    const auto owner = std::static_pointer_cast<T>(target.shared_from_this());
    addTarget(
        owner,
        [weak = std::weak_ptr<T>(owner), member](Control& sender) {
          const auto self = weak.lock();
          if (!self) return;
          if constexpr (std::is_invocable_v<Member, T&, Control&>) {
            std::invoke(member, *self, sender);
          } else {
            std::invoke(member, *self);
          }
        },
        events, std::move(name));
  }
  /// An action with no target: always runs.
  void addAction(Action action, ControlEvent events, std::string name = {});
  /// Removes the target's actions for the events (every target when `target` is null).
  void removeTarget(const void* target, ControlEvent events = ControlEvent::allEvents);
  /// The names of the actions registered for an event, in order.
  std::vector<std::string> actionNames(ControlEvent event) const;
  std::size_t actionCount(ControlEvent event) const;
  /// Runs every action registered for any of the events.
  void sendActions(ControlEvent events);

  // --- tracking (subclasses refine) ---
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }
  virtual bool beginTracking(const Touch& touch);
  virtual bool continueTracking(const Touch& touch);
  virtual void endTracking(const Touch& touch);
  virtual void cancelTracking();

  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

 protected:
  /// Inside the bounds grown by touchSlop.
  bool isInsideTrackingArea(Point point) const;

 private:
  struct Registration {
    bool hasTarget = false;
    std::weak_ptr<const void> target;
    Action action;
    ControlEvent events;
    std::string name;
  };

  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  ContentHorizontalAlignment horizontal_ = ContentHorizontalAlignment::center;
  ContentVerticalAlignment vertical_ = ContentVerticalAlignment::center;
  std::vector<Registration> registrations_;
  bool tracking_ = false;
  bool touchInside_ = false;
  const Touch* trackedTouch_ = nullptr;  // identity only, never dereferenced
};

}  // namespace platform
