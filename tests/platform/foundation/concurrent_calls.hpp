#pragma once

#include <functional>
#include <thread>

namespace platform::testing_support {

/// Runs `first` on a second thread and `second` on this one, `rounds` calls each, at the same
/// time; returns how many calls answered false (a wrong result). Formatters shared between threads
/// must give each thread its own right answer.
inline int wrongAnswersWhenRunTogether(int rounds, const std::function<bool()>& first,
                                       const std::function<bool()>& second) {
  int wrongOnWorker = 0;
  std::thread worker([&] {
    for (int i = 0; i < rounds; ++i) wrongOnWorker += first() ? 0 : 1;
  });
  int wrongHere = 0;
  for (int i = 0; i < rounds; ++i) wrongHere += second() ? 0 : 1;
  worker.join();
  return wrongOnWorker + wrongHere;
}

}  // namespace platform::testing_support
