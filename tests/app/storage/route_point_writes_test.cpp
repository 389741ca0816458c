// A whole trip's points are written and deleted a page at a time: what a write holds of them as
// store objects never passes a page, however long the trip, and the trip is still stored whole or
// not at all.

#include "app/storage/route_point_writes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "storage_test_support.hpp"
#include "tests/app/storage/forwarding_database_provider.hpp"

namespace korvane {
namespace {

constexpr std::size_t kTripPage = RoutePointWrites::kPagePoints;

/// A provider that notes the most store objects any write's transaction held at once (a write
/// its caller retries comes through enqueue() too).
class HoldWatchingProvider final : public testing_support::ForwardingDatabaseProvider {
 public:
  using ForwardingDatabaseProvider::ForwardingDatabaseProvider;

  std::size_t mostHeld() const { return mostHeld_.load(); }
  void forget() { mostHeld_ = 0; }

 protected:
  WriteBlock watched(WriteBlock block) override {
    return [this, block = std::move(block)](platform::ManagedObjectContext& c) {
      block(c);
      // Read before the write's end writes out what it left pending. Writes run one at a
      // time, on the writer thread alone.
      mostHeld_ = std::max(mostHeld_.load(), c.mostPendingObjects());
    };
  }

 private:
  std::atomic<std::size_t> mostHeld_{0};
};

class RoutePointWritesTest : public storage_test::StoreFixture {
 protected:
  void SetUp() override {
    loadSynchronously();
    watching = std::make_shared<HoldWatchingProvider>(provider);
    const auto deleted = std::make_shared<DeletedRouteRepository>(watching);
    saved = std::make_shared<CoreDataStorage>(
        watching, std::make_shared<RouteRepository>(watching, "RouteInfo"),
        std::make_shared<PointRepository>(watching, "RoutePoint"), deleted, logger);
    recording = std::make_shared<CoreDataStorage>(
        watching, std::make_shared<RouteRepository>(watching, "RouteInfoInterrupted"),
        std::make_shared<PointRepository>(watching, "RoutePointInterrupted"), deleted, logger);
  }

  /// The stored points' times of a trip, in order.
  std::vector<double> storedTimes(const std::string& entity, std::uint64_t routeID) {
    std::vector<double> times;
    const auto points = PointRepository(provider, entity).points(routeID);
    for (const auto& p : points.value()) times.push_back(*p.timestamp());
    return times;
  }

  std::shared_ptr<HoldWatchingProvider> watching;
  std::shared_ptr<CoreDataStorage> saved;      // "RouteInfo" / "RoutePoint"
  std::shared_ptr<CoreDataStorage> recording;  // the crash copy
};

/// `count` points a second apart from `start`.
std::vector<trellium::LocationPointPtr> pointsFrom(double start, std::size_t count) {
  std::vector<trellium::LocationPointPtr> points;
  for (std::size_t i = 0; i < count; ++i) {
    points.push_back(storage_test::point(start + static_cast<double>(i)));
  }
  return points;
}

std::vector<double> timesOf(const std::vector<trellium::LocationPointPtr>& points) {
  std::vector<double> times;
  for (const auto& p : points) times.push_back(p->timestamp());
  return times;
}

LocalStorage::SharedPoints shared(std::vector<trellium::LocationPointPtr> points) {
  return std::make_shared<const std::vector<trellium::LocationPointPtr>>(std::move(points));
}

// Every way a whole trip's points are written or deleted, at lengths around the page: the write
// holds a page of them at most, and leaves the trip whole (or gone).
TEST_F(RoutePointWritesTest, AWholeTripIsWrittenAndDeletedAPageAtATime) {
  struct Way {
    const char* what;
    const char* entity;  // where the trip's points end up
    bool gone;           // the way deletes the trip
    std::function<void(std::uint64_t id, std::size_t count)> run;
  };
  const Way ways[] = {
      {"a trip saved for the first time", "RoutePoint", false,
       [this](std::uint64_t id, std::size_t count) {
         saved->replacePoints(shared(pointsFrom(static_cast<double>(id), count)), id);
       }},
      {"a trip saved again: its stored points replaced", "RoutePoint", false,
       [this](std::uint64_t id, std::size_t count) {
         saved->replacePoints(shared(pointsFrom(static_cast<double>(id) - 0.5, count)), id);
         drain();
         saved->replacePoints(shared(pointsFrom(static_cast<double>(id), count)), id);
       }},
      {"points written as a copy (savePoints)", "RoutePoint", false,
       [this](std::uint64_t id, std::size_t count) {
         saved->savePoints(pointsFrom(static_cast<double>(id), count), id);
       }},
      {"a recording's crash copy deleted (saved or discarded)", "RoutePointInterrupted", true,
       [this](std::uint64_t id, std::size_t count) {
         recording->savePoints(pointsFrom(static_cast<double>(id), count), id);
         drain();
         recording->deleteRoute(id, nullptr);
       }},
      {"a saved trip deleted", "RoutePoint", true,
       [this](std::uint64_t id, std::size_t count) {
         saved->replacePoints(shared(pointsFrom(static_cast<double>(id), count)), id);
         drain();
         saved->deleteRoute(id, nullptr);
       }},
  };
  std::uint64_t id = 100'000;
  // A neighbour of every trip, which no way may touch.
  saved->savePoints(pointsFrom(1, 3), 1);
  recording->savePoints(pointsFrom(1, 3), 1);
  for (const auto& way : ways) {
    for (const std::size_t count : {std::size_t{1}, kTripPage, 2 * kTripPage + 3}) {
      id += 100'000;
      watching->forget();
      way.run(id, count);
      drain();
      const auto expected =
          way.gone ? std::vector<double>{} : timesOf(pointsFrom(static_cast<double>(id), count));
      EXPECT_EQ(storedTimes(way.entity, id), expected) << way.what << ", " << count << " points";
      EXPECT_LE(watching->mostHeld(), kTripPage) << way.what << ", " << count << " points";
    }
  }
  EXPECT_EQ(storedTimes("RoutePoint", 1), timesOf(pointsFrom(1, 3)));
  EXPECT_EQ(storedTimes("RoutePointInterrupted", 1), timesOf(pointsFrom(1, 3)));
}

// The pages of a trip are one write: a write that fails once some of its pages went into the
// transaction takes them all back, and the writes beside it are stored.
TEST_F(RoutePointWritesTest, AFailedWriteTakesBackThePagesItWrote) {
  const RoutePointWrites writes("RoutePoint");
  for (const std::size_t count : {kTripPage - 1, 2 * kTripPage + 3}) {
    const std::uint64_t id = 5000 + count;
    const auto points = pointsFrom(static_cast<double>(id), count);
    storage_test::QueueHold hold(*provider);  // the three writes below go as one group
    saved->savePoints(pointsFrom(1, 2), 1);
    std::optional<platform::StoreError> failure;
    provider->enqueue(
        platform::QueuePriority::normal,
        [&](platform::ManagedObjectContext& c) {
          writes.insert(std::span(points), id, c);
          c.refuseWrite(platform::StoreError{});
        },
        {}, [&](const std::optional<platform::StoreError>& error) { failure = error; });
    saved->savePoints(pointsFrom(3, 2), 1);
    hold.release();
    drain();
    EXPECT_TRUE(failure.has_value()) << count << " points";
    EXPECT_TRUE(storedTimes("RoutePoint", id).empty()) << count << " points";
    EXPECT_EQ(storedTimes("RoutePoint", 1).size(), 4u) << count << " points";
    saved->deleteRoute(1, nullptr);
    drain();
  }
}

}  // namespace
}  // namespace korvane
