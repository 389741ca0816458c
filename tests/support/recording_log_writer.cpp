/*
 * Stores log lines under a mutex and answers questions about them by scanning the list; one
 * pending action can be set to run from inside the write of a matching line.
 */
#include "tests/support/recording_log_writer.hpp"

#include <algorithm>

namespace korvane::testing_support {

void RecordingLogWriter::write(trellium::LogPriority priority, std::string_view message) {
  write(priority, message, {}, {}, 0);
}

void RecordingLogWriter::write(trellium::LogPriority priority, std::string_view message,
                               std::string_view file, std::string_view function, std::uint32_t) {
  // Filled under the lock but run after it is released, so the action may call lines() or
  // whenWritten() on this writer without deadlock; the line that set it off is already stored.
  std::function<void()> action;
  {
    std::lock_guard lock(mutex_);  // guards lines_, awaitedPrefix_, awaitedAction_
    lines_.push_back({priority, std::string(message), std::string(file), std::string(function)});
    if (awaitedAction_ && message.starts_with(awaitedPrefix_)) action = std::move(awaitedAction_);
    // A moved-from std::function holds an unspecified value; emptying it keeps the action from
    // running twice.
    if (action) awaitedAction_ = nullptr;
  }
  if (action) action();
}

void RecordingLogWriter::whenWritten(std::string prefix, std::function<void()> action) {
  std::lock_guard lock(mutex_);  // guards awaitedPrefix_, awaitedAction_
  // There is one slot: a second call replaces an action still waiting. An empty prefix matches the
  // next line whatever it says.
  awaitedPrefix_ = std::move(prefix);
  awaitedAction_ = std::move(action);
}

std::vector<RecordingLogWriter::Line> RecordingLogWriter::lines() const {
  std::lock_guard lock(mutex_);  // guards lines_
  return lines_;
}

void RecordingLogWriter::clear() {
  std::lock_guard lock(mutex_);  // guards lines_
  lines_.clear();
}

std::size_t RecordingLogWriter::count(std::string_view prefix) const {
  std::lock_guard lock(mutex_);  // guards lines_
  return static_cast<std::size_t>(std::count_if(
      lines_.begin(), lines_.end(), [&](const Line& l) { return l.message.starts_with(prefix); }));
}

bool RecordingLogWriter::contains(trellium::LogPriority priority, std::string_view prefix) const {
  std::lock_guard lock(mutex_);  // guards lines_
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
    return l.priority == priority && l.message.starts_with(prefix);
  });
}

}  // namespace korvane::testing_support
