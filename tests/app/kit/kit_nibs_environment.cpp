#include <gtest/gtest.h>

#include "app/kit/kit_nibs.hpp"

namespace {

// Tests here load the kit's cells from their nibs: the nibs are registered once, before the first
// test, as the service assembly does at launch.
class KitNibs : public ::testing::Environment {
 public:
  void SetUp() override { korvane::registerKitNibs(); }
};

// gtest owns the environment.
[[maybe_unused]] ::testing::Environment* const kKitNibs =
    ::testing::AddGlobalTestEnvironment(new KitNibs);

}  // namespace
