/*
 * Registers factories under names, then has the registry make and perform intents by name. Refused
 * registrations show in the returned bool, and failed performs come back as error texts.
 */
#include "platform/intents/app_intent_registry.hpp"

#include <gtest/gtest.h>

namespace platform::intents {
namespace {

class CountingIntent final : public AppIntent {
 public:
  explicit CountingIntent(int& performed) : performed_(performed) {}
  std::string titleKey() const override { return "Counting_Title"; }
  IntentResult perform() override { return {"performed " + std::to_string(++performed_)}; }

 private:
  // The count lives in the test because each perform makes a new intent; it must outlive them all.
  int& performed_;
};

TEST(AppIntentRegistryTest, AnIntentIsMadeAfreshAndPerformedByItsName) {
  int performed = 0;
  AppIntentRegistry registry;
  const AppIntentFactory counting = [&] { return std::make_unique<CountingIntent>(performed); };
  EXPECT_TRUE(registry.add("Count", counting));
  EXPECT_FALSE(registry.add("Count", counting)) << "a name is taken once";
  EXPECT_FALSE(registry.add("Empty", AppIntentFactory{}));
  // A factory that returns null is accepted here, as it is not called yet; the fault appears when
  // "Broken" is performed.
  EXPECT_TRUE(registry.add("Broken", [] { return std::unique_ptr<AppIntent>(); }));
  // Names come back sorted, not in order of registration, and without the refused "Empty".
  EXPECT_EQ(registry.names(), (std::vector<std::string>{"Broken", "Count"}));

  EXPECT_EQ(registry.perform("Count").value(), IntentResult{"performed 1"});
  EXPECT_EQ(registry.perform("Count").value(), IntentResult{"performed 2"});
  struct Row {
    const char* name;
    const char* error;
  };
  for (const Row& row : {Row{"count", "no app intent named \"count\""},  // names are exact
                         Row{"", "no app intent named \"\""},
                         Row{"Broken", "the app intent \"Broken\" could not be made"}}) {
    const auto result = registry.perform(row.name);
    ASSERT_FALSE(result.ok()) << row.name;
    EXPECT_EQ(result.error(), row.error);
  }
  // The failed calls performed nothing.
  EXPECT_EQ(performed, 2);
}

}  // namespace
}  // namespace platform::intents
