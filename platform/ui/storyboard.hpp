#pragma once

// Storyboards: scenes (view controllers with their views) built by functions registered under a
// storyboard name and a scene identifier, standing in for compiled interface files.
//
// A scene builder makes the controller and, optionally, a view loader: the loader builds the
// controller's view tree and connects its outlets when the view is first asked for, so a screen
// configured after instantiation (the usual factory pattern) sees its configuration in
// viewDidLoad. The loader is handed to the controller (ViewController::setViewLoader), whose base
// loadView() runs it, so a subclass that keeps the base loadView() needs nothing more.
//
// Invariants:
//   1. The registry is the app bundle's content: a storyboard "exists" when at least one scene is
//      registered under its name. Registration is thread-safe and usually happens in static
//      initialisers.
//   2. A missing storyboard or scene, and a scene of the wrong type, are packaging or programming
//      errors: they stop the program with a message naming them.
//   3. Every instantiation builds new objects and ends with the controller's awakeFromNib().
//   4. A pending view loader belongs to its controller and goes with it.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/view_controller.hpp"

namespace platform {

/// What a scene builder returns.
struct Scene {
  std::shared_ptr<ViewController> controller;
  /// Builds the view tree of `controller` (ends with setView) and connects its outlets.
  std::function<void(ViewController& controller)> loadView;
};

/// The downcast of an object loaded by name: a wrong type stops the program, naming `what`.
template <typename T, typename U>
std::shared_ptr<T> checkedCast(const std::shared_ptr<U>& object, std::string_view what) {
  auto cast = std::dynamic_pointer_cast<T>(object);
  if (!cast) {
    fatalError(std::string(object ? "Wrong type for " : "Nothing loaded for ") + std::string(what));
  }
  return cast;
}

class StoryboardRegistry {
 public:
  using Builder = std::function<Scene()>;

  /// The app bundle's storyboards.
  static StoryboardRegistry& main();

  /// Registers (or replaces) a scene; `initial` marks the storyboard's initial scene. Returns
  /// true so that a static can seed it.
  bool add(const std::string& storyboard, const std::string& identifier, Builder builder,
           bool initial = false);
  /// Registers a scene whose controller builds its own view.
  bool add(const std::string& storyboard, const std::string& identifier,
           std::function<std::shared_ptr<ViewController>()> make, bool initial = false);
  bool containsStoryboard(std::string_view storyboard) const;
  bool containsScene(std::string_view storyboard, std::string_view identifier) const;
  std::vector<std::string> sceneIdentifiers(std::string_view storyboard) const;
  /// Drops a storyboard (tests that register their own).
  void remove(std::string_view storyboard);

 private:
  friend class Storyboard;
  struct Content {
    std::map<std::string, Builder, std::less<>> scenes;
    std::string initial;
  };
  mutable std::mutex mutex_;  // guards storyboards_
  std::map<std::string, Content, std::less<>> storyboards_;
};

class Storyboard {
 public:
  /// The storyboard `name`; one that is not registered stops the program.
  explicit Storyboard(std::string name, StoryboardRegistry& registry = StoryboardRegistry::main());

  const std::string& name() const { return name_; }
  /// A new controller of the scene `identifier`; a missing scene stops the program.
  std::shared_ptr<ViewController> instantiateViewController(std::string_view identifier) const;
  /// A new controller of the initial scene; none stops the program.
  std::shared_ptr<ViewController> instantiateInitialViewController() const;
  /// The scene, cast to its type (a wrong type stops the program).
  template <typename T>
  std::shared_ptr<T> instantiate(std::string_view identifier) const {
    return checkedCast<T>(instantiateViewController(identifier),
                          "scene '" + std::string(identifier) + "' of storyboard '" + name_ + "'");
  }

 private:
  std::shared_ptr<ViewController> build(const StoryboardRegistry::Builder& builder) const;

  std::string name_;
  StoryboardRegistry* registry_;
};

}  // namespace platform
