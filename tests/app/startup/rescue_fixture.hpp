// What the tests of a damaged trip store do with the whole app: record and save trips, answer
// every alert that comes up, and end a run as the app ends it.

#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/app_log_writer.hpp"
#include "tests/app/startup/shell_fixture.hpp"
#include "tests/app/storage/storage_test_support.hpp"

namespace shell_test {

class RescueFixture : public ShellFixture {
 protected:
  std::filesystem::path documents() const { return folder / "Documents"; }
  std::filesystem::path storeFile() const { return documents() / "TrackedRoutes.sqlite"; }
  std::shared_ptr<korvane::RouteRecorder> recording() {
    return korvane::registeredAs<korvane::RouteRecorder>(korvane::InjectedValues::routeRecorder);
  }

  /// Answers every alert on screen with its first action; their titles and messages, in turn.
  std::vector<std::pair<std::string, std::string>> answerAll() {
    std::vector<std::pair<std::string, std::string>> shown;
    while (auto on = alert()) {
      shown.emplace_back(on->alertTitle().value_or(""), on->message().value_or(""));
      if (!on->answer(on->actionTitles().front())) break;
      settle();
    }
    return shown;
  }
  /// Records `count` points a second apart into the trip being recorded.
  void record(int count) {
    for (int i = 0; i < count; ++i) {
      recording()->handle(storage_test::point(nextTime_ += 1));
      settle();
    }
  }
  /// Records a trip of three points and saves it.
  void saveATrip() {
    recording()->start();
    record(3);
    recording()->pause();
    recording()->stop(korvane::RemoveData::no);
    settle();
    storeProvider()->waitUntilWritesFinished();
    settle();
  }
  /// The end of a run: the app closes its store, as it does when it ends.
  void end() {
    storeProvider()->close();
    settle();
    korvane::registeredAs<korvane::AppLogWriter>(korvane::InjectedValues::logger)->flush();
    quit();
  }

  double nextTime_ = 800'000'000;
};

}  // namespace shell_test
