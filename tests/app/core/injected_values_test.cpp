#include "app/core/injected_values.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/recording_log_writer.hpp"

namespace korvane {
namespace {

/// Two unrelated users of the container, as screens and services declare it.
class TripScreen {
 public:
  void log() { _logger->write(LogPriority::info, "screen"); }
  Injected<InjectedValues::logger> _logger;
};

class StoreService {
 public:
  void log() { _logger->write(LogPriority::info, "store"); }
  Injected<InjectedValues::logger> _logger;
};

TEST(InjectedValuesTest, KeysWithoutAServiceReadAsNothingEveryTime) {
  for (int read = 0; read < 3; ++read) {
    EXPECT_EQ(InjectedValues::notificationsService.get(), nullptr);
    EXPECT_EQ(InjectedValues::userConsentService.get(), nullptr);
    EXPECT_EQ(InjectedValues::realtimeDatabase.get(), nullptr);
  }
}

TEST(InjectedValuesTest, FieldsOverOneKeyShareTheSlotAndReadItOnEveryUse) {
  auto first = std::make_shared<testing_support::RecordingLogWriter>();
  InjectedValues::logger.set(first);
  TripScreen screen;
  StoreService store;
  EXPECT_EQ(screen._logger.get(), store._logger.get());
  screen.log();
  store.log();
  EXPECT_EQ(first->lines().size(), 2u);

  // A value stored through one field is what the other reads next: nothing is cached.
  auto second = std::make_shared<testing_support::RecordingLogWriter>();
  screen._logger.set(second);
  store.log();
  EXPECT_EQ(second->lines().size(), 1u);
  EXPECT_EQ(InjectedValues::logger.get(), second);
}

TEST(InjectedValuesTest, FirstAccessFromManyThreadsFindsOneSlot) {
  // The database-provider slot is not touched by any other test before this one.
  std::vector<std::thread> threads;
  std::vector<const void*> addresses(8);
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    threads.emplace_back([&addresses, i] {
      addresses[i] = &ServiceKey<"databaseProvider", DatabaseProvider>::currentValue();
    });
  }
  for (auto& thread : threads) thread.join();
  for (const void* address : addresses) EXPECT_EQ(address, addresses[0]);
}

TEST(InjectedValuesDeathTest, EmptyRequiredKeyStopsWithItsName) {
  EXPECT_DEATH(InjectedValues::storeReview.get(), "InjectedValues.storeReview was read before");
  EXPECT_DEATH(Injected<InjectedValues::settings>{}.get(), "InjectedValues.settings");
  InjectedValues::logger.set(nullptr);
  EXPECT_DEATH(TripScreen{}.log(), "InjectedValues.logger");
}

}  // namespace
}  // namespace korvane
