/*
 * Sends log lines to the console and to files, either on the caller's thread or through one queue
 * and one worker thread. write() filters by level, delivers to synchronous outputs at once and
 * queues a single entry for all the asynchronous ones. The queue, the stop flag and the counters
 * enqueued_ and written_ share queueMutex_, and one condition variable serves both the worker and
 * callers of flush(). The list of outputs has no lock, so outputs have to be added before other
 * threads write.
 */
#include "platform/foundation/logging.hpp"

#include <errno.h>
#include <spdlog/common.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <cstdio>
#include <ctime>

#include "platform/foundation/files.hpp"

namespace platform {

namespace {

// Indexed by levelIndex(), as are the markers, so the order here must match the numbers returned
// there.
constexpr std::array<std::string_view, 4> kLevelWords = {"DEBUG", "INFO", "WARNING", "ERROR"};

spdlog::level::level_enum spdlogLevel(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return spdlog::level::debug;
    case LogLevel::info:
      return spdlog::level::info;
    case LogLevel::warning:
      return spdlog::level::warn;
    case LogLevel::error:
      return spdlog::level::err;
  }
  return spdlog::level::err;
}

// Folds spdlog's levels into the four words: trace counts as DEBUG, and anything above warn as
// ERROR.
std::size_t levelIndex(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug:
      return 0;
    case spdlog::level::info:
      return 1;
    case spdlog::level::warn:
      return 2;
    default:
      return 3;
  }
}

/// "…/core_data_provider.cpp" -> "core_data_provider".
std::string_view shortFileName(std::string_view path) {
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  // Without a dot, find() gives npos and the whole name is kept; "a/b.test.cpp" gives "b".
  return path.substr(0, path.find('.'));
}

/// Formats the whole line (see LogFacility); spdlog's pattern language cannot cut a file name at
/// its first dot, so the layout is written out here.
class LineFormatter final : public spdlog::formatter {
 public:
  LineFormatter(LogFacility::LevelMarkers markers, bool utc)
      : markers_(std::move(markers)), utc_(utc) {}

  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
    const auto sinceEpoch = msg.time.time_since_epoch();
    // Rounding down keeps the milliseconds from 0 to 999 even before the epoch: -0.250 s becomes
    // second -1 plus 750 ms.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm parts{};
    if (utc_) {
      // The _r variants fill the local `parts`, so sinks formatting on different threads share no
      // static buffer.
      gmtime_r(&whole, &parts);
    } else {
      localtime_r(&whole, &parts);
    }
    const std::size_t level = levelIndex(msg.level);
    fmt::format_to(std::back_inserter(dest), "{:02}:{:02}:{:02}.{:03} {}{}", parts.tm_hour,
                   parts.tm_min, parts.tm_sec, millis, markers_[level], kLevelWords[level]);
    if (msg.source.filename != nullptr) {
      fmt::format_to(std::back_inserter(dest), " {}.{}:{}", shortFileName(msg.source.filename),
                     msg.source.funcname != nullptr ? msg.source.funcname : "", msg.source.line);
    }
    // The line break has to be written here, because a custom formatter's output goes to the sink
    // as it stands.
    fmt::format_to(std::back_inserter(dest), " - {}\n",
                   std::string_view(msg.payload.data(), msg.payload.size()));
  }

  std::unique_ptr<spdlog::formatter> clone() const override {
    return std::make_unique<LineFormatter>(markers_, utc_);
  }

 private:
  LogFacility::LevelMarkers markers_;
  bool utc_;
};

}  // namespace

struct LogFacility::Sink {
  std::shared_ptr<spdlog::sinks::sink> sink;
  std::string name;  // for the one report of a failure
  bool asynchronous = true;
  LogLevel minimumLevel = LogLevel::info;
  mutable std::atomic<bool> failureReported{false};

  bool accepts(LogLevel level) const {
    return static_cast<int>(level) >= static_cast<int>(minimumLevel);
  }
  void reportFailure(const char* what) const {
    // exchange() lets exactly one caller see false, so a full disk gives one message even when
    // several threads fail together.
    if (!failureReported.exchange(true)) {
      std::fprintf(stderr, "Log output %s failed: %s\n", name.c_str(), what);
    }
  }
};

LogFacility::LogFacility(Options options) : options_(std::move(options)) {
  if (!options_.now) options_.now = [] { return std::chrono::system_clock::now(); };
}

LogFacility::~LogFacility() {
  // The worker exists only once an asynchronous output was added. Setting the flag under the lock
  // keeps the worker from missing it between testing its condition and going to sleep.
  if (worker_.joinable()) {
    {
      std::lock_guard lock(queueMutex_);  // guards stopping_
      stopping_ = true;
    }
    queueChanged_.notify_all();
    worker_.join();  // the worker drains the queue before it ends
  }
  // Runs after the join, so the lines the worker drained last are flushed too.
  for (const auto& output : outputs_) flushSink(*output);
}

std::filesystem::path LogFacility::defaultFile() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) folder = "/tmp";
  return folder / (std::string(program_invocation_short_name) + ".log");
}

bool LogFacility::addOutput(const Output& output) {
  auto added = std::make_shared<Sink>();
  try {
    if (output.kind == Output::Kind::console) {
      added->sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
      added->name = "console";
    } else {
      const std::filesystem::path path = output.file.value_or(defaultFile());
      files::createDirectories(path.parent_path());
      // The sink opens the file itself, and would wait there for a FIFO's reader.
      if (const auto checked = files::checkRegularFile(path);
          !checked.ok() && checked.error().errorNumber != ENOENT) {
        std::fprintf(stderr, "Log output cannot be opened: %s: %s\n", path.c_str(),
                     checked.error().description.c_str());
        return false;
      }
      added->sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(),
                                                                        /*truncate=*/false);
      added->name = path.string();
    }
  } catch (const spdlog::spdlog_ex& error) {
    std::fprintf(stderr, "Log output cannot be opened: %s\n", error.what());
    return false;
  }
  added->sink->set_formatter(std::make_unique<LineFormatter>(output.markers, options_.utc));
  added->sink->set_level(spdlog::level::trace);  // levels are filtered before a line is queued
  added->asynchronous = output.asynchronous;
  added->minimumLevel = output.minimumLevel;
  outputs_.push_back(std::move(added));
  // The first asynchronous output starts the worker and later ones share it. The output is already
  // in outputs_ by then, and the worker does not read that list until a line is queued.
  if (output.asynchronous && !worker_.joinable()) {
    anyAsynchronous_ = true;
    worker_ = std::thread([this] { runWorker(); });
  }
  return true;
}

std::size_t LogFacility::outputCount() const {
  return outputs_.size();
}

void LogFacility::deliver(const Sink& sink, const Entry& entry) const {
  // `source` and `msg` only point into `entry`, which must outlive the log() call. An empty file
  // name becomes null, which makes the formatter leave out the location.
  const spdlog::source_loc source{entry.file.empty() ? nullptr : entry.file.c_str(),
                                  static_cast<int>(entry.line), entry.function.c_str()};
  const spdlog::details::log_msg msg(entry.time, source, spdlog::string_view_t{},
                                     spdlogLevel(entry.level),
                                     spdlog::string_view_t(entry.message));
  try {
    sink.sink->log(msg);
  } catch (const spdlog::spdlog_ex& error) {
    sink.reportFailure(error.what());
  }
}

void LogFacility::flushSink(const Sink& sink) const {
  try {
    sink.sink->flush();
  } catch (const spdlog::spdlog_ex& error) {
    sink.reportFailure(error.what());
  }
}

void LogFacility::write(LogLevel level, std::string_view message, const LogSource& source) {
  bool queued = false;
  std::optional<Entry> entry;
  for (const auto& output : outputs_) {
    if (!output->accepts(level)) continue;
    // Built when the first output accepts the level, so a filtered line costs no copies and no
    // clock call, and all outputs show the same time.
    if (!entry) {
      entry = Entry{level,
                    options_.now(),
                    std::string(message),
                    std::string(source.file),
                    std::string(source.function),
                    source.line};
    }
    if (output->asynchronous) {
      queued = true;
    } else {
      deliver(*output, *entry);
      flushSink(*output);  // synchronous means on disk before write() returns
    }
  }
  if (!queued) return;
  {
    std::lock_guard lock(queueMutex_);  // guards queue_ and enqueued_
    // The entry can be moved only here, after the loop, because synchronous outputs further down
    // the list still read it.
    queue_.push_back(std::move(*entry));
    ++enqueued_;
  }
  // Waking just one waiter could pick a thread blocked in flush() and leave the worker asleep.
  queueChanged_.notify_all();
}

void LogFacility::flush() {
  if (anyAsynchronous_) {
    std::unique_lock lock(queueMutex_);  // guards the counters
    // Fixes the goal at the lines queued so far, so a steady stream of new ones cannot hold the
    // caller: with 5 queued and 3 written it waits for 2 more, even if 9 are queued meanwhile.
    const std::uint64_t target = enqueued_;
    queueChanged_.wait(lock, [&] { return written_ >= target; });
  }
  // May overlap with the worker using the same sinks; the _mt sinks lock themselves.
  for (const auto& output : outputs_) flushSink(*output);
}

void LogFacility::runWorker() {
  while (true) {
    Entry entry;
    {
      std::unique_lock lock(queueMutex_);  // guards queue_ and stopping_
      queueChanged_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Testing the queue instead of stopping_ is what drains the remaining lines at shutdown. The
      // lock is released before delivery, so writers do not wait for the disk.
      if (queue_.empty()) return;  // stopping, and everything is written
      entry = std::move(queue_.front());
      queue_.pop_front();
    }
    for (const auto& output : outputs_) {
      // The level is tested again because the queue is shared: an info line queued for one output
      // may be below another's minimum.
      if (output->asynchronous && output->accepts(entry.level)) deliver(*output, entry);
    }
    bool drained = false;
    {
      std::lock_guard lock(queueMutex_);  // guards written_ and queue_
      // Counted after delivery, once per line however many outputs took it, so flush() cannot
      // return while its lines are still being handed to the sinks.
      ++written_;
      drained = queue_.empty();
    }
    // Flushing when the queue runs dry keeps a crash from losing more than the lines in flight,
    // without a flush per line under a burst.
    if (drained) {
      for (const auto& output : outputs_) {
        if (output->asynchronous) flushSink(*output);
      }
    }
    // Wakes callers of flush(), which wait for written_ to reach their target.
    queueChanged_.notify_all();
  }
}

}  // namespace platform
