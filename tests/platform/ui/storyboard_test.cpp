/*
 * Checks that storyboards and nibs build their objects from registered functions, and that the
 * bundle's information is parsed. A scene's controller is made and woken at once, but its view is
 * built only when first needed, which leaves time to configure the controller in between. A nib
 * builds its views straight away and connects them to an owner passed in. Missing names, wrong
 * types and unconnected outlets end the process, which the death tests check by the message.
 */
#include "platform/ui/storyboard.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/bundle_info.hpp"
#include "platform/ui/collection_view_cell.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/table_view_cell.hpp"

namespace platform {
namespace {

// A screen whose view comes from its scene (through the base loadView); it reads its
// configuration in viewDidLoad.
class Greeting : public ViewController {
 public:
  // Runs once the view is loaded and reads the name at that moment, so the name must be set
  // earlier. An unconnected label stops the program here.
  void viewDidLoad() override { requireOutlet(label, "label").setText("Hello " + name); }
  void awakeFromNib() override { awoken = true; }
  std::string name;
  std::shared_ptr<Label> label;  // outlet
  bool awoken = false;
};

class Other : public ViewController {};

class StoryboardTest : public ::testing::Test {
 protected:
  StoryboardTest() {
    registry.add(
        "Test", "Greeting",
        [] {
          // The scene has two steps: this function makes the controller, and the inner one is kept
          // until the view is needed.
          auto controller = std::make_shared<Greeting>();
          return Scene{controller, [](ViewController& c) {
                         auto& screen = dynamic_cast<Greeting&>(c);
                         auto root = std::make_shared<View>(Rect::make(0, 0, 100, 100));
                         screen.label = std::make_shared<Label>();
                         root->addSubview(screen.label);
                         // The view is set last, after the label is connected, because viewDidLoad
                         // needs the label.
                         screen.setView(root);
                       }};
        },
        true);
    // A scene may also be a plain controller with no function to build its view.
    registry.add("Test", "Other", [] { return std::make_shared<Other>(); });
    // The empty loader leaves the label unconnected, which the death test below relies on.
    registry.add("Test", "Unwired", [] { return Scene{std::make_shared<Greeting>(), {}}; });
  }
  testing::TaskEnvironment env;
  StoryboardRegistry registry;
};

TEST_F(StoryboardTest, ScenesLoadTheirViewsLazilyAfterConfiguration) {
  Storyboard storyboard("Test", registry);
  auto screen = storyboard.instantiate<Greeting>("Greeting");
  EXPECT_TRUE(screen->awoken);
  EXPECT_FALSE(screen->isViewLoaded());
  screen->name = "Ada";  // the factory pattern: configure, then show
  screen->loadViewIfNeeded();
  EXPECT_EQ(screen->label->text(), "Hello Ada");
  EXPECT_EQ(screen->label->superview(), screen->view());

  // Every instantiation builds anew; the initial scene is the one marked so.
  auto again = storyboard.instantiateInitialViewController();
  EXPECT_NE(again, screen);
  EXPECT_NE(dynamic_cast<Greeting*>(again.get()), nullptr);
  EXPECT_TRUE(registry.containsScene("Test", "Other"));
  EXPECT_FALSE(registry.containsStoryboard("Test_pad"));
}

TEST_F(StoryboardTest, PackagingAndTypeErrorsStopTheProgram) {
  Storyboard storyboard("Test", registry);
  EXPECT_DEATH(Storyboard("Missing", registry), "storyboard named 'Missing'");
  EXPECT_DEATH(storyboard.instantiateViewController("Nope"), "identifier 'Nope'");
  EXPECT_DEATH(storyboard.instantiate<Greeting>("Other"), "Wrong type for scene 'Other'");
  // Instantiating this scene works; the program stops only when loading the view runs viewDidLoad.
  // Each EXPECT_DEATH runs its statement in a child process, so the test itself goes on.
  EXPECT_DEATH(storyboard.instantiate<Greeting>("Unwired")->loadViewIfNeeded(),
               "Outlet 'label' is not connected");
}

// A view owning outlets that its nib connects.
class Panel : public View {
 public:
  void awakeFromNib() override { awoken = true; }
  std::weak_ptr<Label> title;  // weak outlet
  bool awoken = false;
};

TEST(NibTest, BuildsTopLevelViewsConnectsOutletsAndWakesThem) {
  NibRegistry registry;
  registry.add("Panel", [](const NibOwner& owner) {
    auto content = std::make_shared<Panel>();
    auto label = std::make_shared<Label>();
    // The outlet is weak, so the label lives on after this function only because the content view
    // owns it as a subview.
    content->addSubview(label);
    owner.as<Panel>().title = label;
    return std::vector<std::shared_ptr<View>>{content};
  });
  // The owner and the view the nib builds are two different panels: the outlet is connected on the
  // owner, while waking is checked on the built one.
  auto owner = std::make_shared<Panel>();
  const auto views = Nib("Panel", registry).instantiate(*owner);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_TRUE(std::static_pointer_cast<Panel>(views[0])->awoken);
  EXPECT_EQ(requireOutlet(owner->title, "title")->superview(), views[0]);
  EXPECT_TRUE(Nib::exists("Panel", registry));
  EXPECT_FALSE(Nib::exists("Panel_Pad", registry));
  EXPECT_DEATH(Nib("Panel_Pad", registry), "nib named 'Panel_Pad'");
  // This owner is not a Panel, so the builder's request for one fails.
  ViewController notAPanel;
  EXPECT_DEATH(Nib("Panel", registry).instantiate(notAPanel), "owner is missing or of the wrong");
}

// A cell's content view joins the cell only at its first layout; what a nib put in it wakes too.
TEST(NibTest, WakesWhatACellsContentViewHolds) {
  NibRegistry registry;
  registry.add("Cells", [](const NibOwner&) {
    auto row = std::make_shared<TableViewCell>();
    row->contentView()->addSubview(std::make_shared<Panel>());
    auto item = std::make_shared<CollectionViewCell>();
    item->contentView()->addSubview(std::make_shared<Panel>());
    return std::vector<std::shared_ptr<View>>{row, item};
  });
  ViewController owner;
  // The panel is looked up through the content view, since the cell has had no layout and does not
  // hold it as a subview yet.
  for (const auto& cell : Nib("Cells", registry).instantiate(owner)) {
    std::shared_ptr<View> content;
    if (auto row = std::dynamic_pointer_cast<TableViewCell>(cell)) content = row->contentView();
    if (auto item = std::dynamic_pointer_cast<CollectionViewCell>(cell)) {
      content = item->contentView();
    }
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(std::static_pointer_cast<Panel>(content->subviews().front())->awoken);
  }
}

TEST(BundleInfoTest, ReadsTextEntriesAndRejectsOtherKinds) {
  const auto info = BundleInfo::parse(
      R"({"CFBundleName": "Korvane", "CFBundleShortVersionString": 2.4, "CFBundleVersion": "57"})");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name(), "Korvane");
  EXPECT_EQ(info->build(), "57");
  // The number is still found as a raw entry below; only the text accessor gives nothing.
  EXPECT_EQ(info->shortVersion(), std::nullopt);  // a number, not a text
  EXPECT_NE(info->entry("CFBundleShortVersionString"), nullptr);
  // Valid JSON is not enough: the top level must be an object, and an array yields an error with a
  // message.
  const auto notAnObject = BundleInfo::parse("[1]");
  ASSERT_FALSE(notAnObject);
  EXPECT_FALSE(notAnObject.error().empty());
  // The packaged dictionary names the app.
  EXPECT_EQ(BundleInfo::main().name(), "Korvane");
}

}  // namespace
}  // namespace platform
