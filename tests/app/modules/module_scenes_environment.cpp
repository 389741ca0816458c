#include <gtest/gtest.h>

#include "app/modules/module_scenes.hpp"

namespace {

// Tests here instantiate screens and load views from nibs: the scenes and nibs are registered
// once, before the first test, as the service assembly does at launch.
class ModuleScenes : public ::testing::Environment {
 public:
  void SetUp() override { korvane::registerModuleScenes(); }
};

// gtest owns the environment.
[[maybe_unused]] ::testing::Environment* const kModuleScenes =
    ::testing::AddGlobalTestEnvironment(new ModuleScenes);

}  // namespace
