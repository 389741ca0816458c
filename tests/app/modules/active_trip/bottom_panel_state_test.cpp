/*
 * Pins down when two bottom panel states are equal and which raw values they have: active route
 * states run from 0 for readyToRecord to 2 for suspended, and the tab bar alone is 3.
 */
#include "app/modules/active_trip/phone/bottom_panel_state.hpp"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using State = BottomPanelState;
using R = RouteManagerState;

TEST(BottomPanelStateTest, EqualityAndRawValues) {
  struct Case {
    State a, b;
    bool equal;
  };
  const Case cases[] = {
      {State::onlyTabbar(), State::onlyTabbar(), true},  // both only the tab bar
      {State::activeRoute(R::recording), State::activeRoute(R::recording), true},   // same state
      {State::activeRoute(R::recording), State::activeRoute(R::suspended), false},  // other state
      {State::activeRoute(R::readyToRecord), State::onlyTabbar(), false},           // mode differs
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.rawValue() << " vs " << c.b.rawValue();
  }
  EXPECT_EQ(State::activeRoute(R::readyToRecord).rawValue(), 0);
  EXPECT_EQ(State::activeRoute(R::suspended).rawValue(), 2);
  EXPECT_EQ(State::onlyTabbar().rawValue(), 3);
  // With no active route there is no recorder state to give, so check the optional before reading
  // it.
  EXPECT_FALSE(State::onlyTabbar().routeState().has_value());
}

}  // namespace
}  // namespace korvane
