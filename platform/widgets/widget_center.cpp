/*
 * Counts reload requests and turns them into reload files, during the call or through the write
 * queue. reloadTimelines notes the request, finds or makes the kind's target, then writes directly
 * or adds to the kind's waiting entry and submits a task that will take that entry. Each write
 * continues the sequence found on disk. Queued tasks share ownership of ReloadFiles and the
 * target, so they do not need the center to be alive.
 */
#include "platform/widgets/widget_center.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

#include "platform/foundation/failure_episode.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"

namespace platform::widgets {

std::optional<std::filesystem::path> reloadFilePath(const std::filesystem::path& groupContainer,
                                                    std::string_view kind) {
  // A NUL is refused as well: system file calls end a path there, so a kind "a", NUL, "b" would
  // land on the file of "a".
  if (kind.empty() || kind == "." || kind == ".." || kind.find('/') != std::string_view::npos ||
      kind.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return groupContainer / "WidgetKit" / ("reload-" + std::string(kind));
}

std::optional<ReloadRecord> parseReloadRecord(std::string_view text) {
  try {
    const json::Json document = json::parse(text);
    ReloadRecord record{json::getString(document, "kind"), json::getInt64(document, "sequence"),
                        json::getDouble(document, "time")};
    if (record.sequence < 0 || record.sequence > kMaxReloadSequence || record.time < 0) {
      return std::nullopt;
    }
    return record;
  } catch (const json::DecodeError&) {
    return std::nullopt;
  }
}

std::optional<ReloadRecord> readReloadRecord(const std::filesystem::path& file) {
  const std::optional<std::string> bytes = files::read(file, kMaxReloadFileBytes);
  if (!bytes) return std::nullopt;
  return parseReloadRecord(*bytes);
}

/// Writes reload files, at once or on the write queue; the requests of each kind not yet written
/// wait in `waiting` (invariant 5).
struct WidgetCenter::ReloadFiles {
  struct Waiting {
    std::int64_t requests = 0;
    double time = 0;  // unix seconds of the last request
  };

  void write(const std::string& kind, const std::filesystem::path& file, const Waiting& waiting) {
    // A missing or unreadable record counts as sequence 0, so one request then writes 1; a file at
    // 7 with three requests waiting becomes 10. Reading and replacing are separate steps, so
    // writes of one kind must not overlap, or both could continue from the same number.
    const std::optional<ReloadRecord> previous = readReloadRecord(file);
    const json::Json record{{"kind", kind},
                            {"sequence", (previous ? previous->sequence : 0) + waiting.requests},
                            {"time", waiting.time}};
    if (writeRecord(file, json::dump(record))) {
      if (writeFailures.succeeded()) std::cerr << "widget center: reload files are written again\n";
    } else if (writeFailures.failed()) {
      std::cerr << "widget center: cannot write " << file.string() << " (" << std::strerror(errno)
                << "); later failures go unreported until a reload file is written again\n";
    }
  }

  // The folder is made when a write finds it missing (the first, or after it was removed), not
  // looked for on every reload.
  static bool writeRecord(const std::filesystem::path& file, std::string_view text) {
    const auto writeFile = [&] {
      return files::writeAtomically(file, text, 0666, files::Durability::unsynced);
    };
    // Any failure of the first attempt leads to creating the folder, and the one retry happens
    // only if that succeeds.
    return writeFile() || (files::createDirectories(file.parent_path()) && writeFile());
  }

  // Takes the kind's entry under the lock but writes after releasing it, so a reload request does
  // not wait for the disk. Erasing the entry counts its requests once; later ones start a new
  // entry. Finding none means an earlier task already took them.
  void writeWaiting(const std::string& kind, const std::filesystem::path& file) {
    Waiting taken;
    {
      std::lock_guard guard(mutex);  // guards the waiting requests
      const auto found = waiting.find(kind);
      if (found == waiting.end()) return;
      taken = found->second;
      waiting.erase(found);
    }
    write(kind, file, taken);
  }

  std::mutex mutex;  // guards `waiting`; writes themselves run one at a time
  std::map<std::string, Waiting> waiting;
  FailureEpisode writeFailures;  // invariant 4
};

WidgetCenter::WidgetCenter(std::filesystem::path groupContainer, std::shared_ptr<const Clock> clock,
                           std::shared_ptr<CoalescingWriteQueue> writes)
    : groupContainer_(std::move(groupContainer)),
      clock_(std::move(clock)),
      writes_(std::move(writes)),
      files_(std::make_shared<ReloadFiles>()) {}

void WidgetCenter::reloadTimelines(const std::string& kind) {
  requests_.push_back(kind);
  if (requests_.size() > kRememberedRequests) requests_.pop_front();
  auto found = kinds_.find(kind);
  if (found == kinds_.end()) {
    std::shared_ptr<const Target> target;
    // The path is worked out only on a kind's first request. A refused kind is kept too, with a
    // null target, so it is still counted and is refused again without another check.
    if (auto file = reloadFilePath(groupContainer_, kind)) {
      target = std::make_shared<const Target>(Target{kind, *file, file->string()});
    }
    found = kinds_.emplace(kind, Kind{0, std::move(target)}).first;
  }
  ++found->second.requests;
  const std::shared_ptr<const Target>& target = found->second.target;
  if (!target) {
    std::cerr << "widget center: refused to reload the kind \"" << kind << "\"\n";
    return;
  }
  const double time = clock_->now().unixTime();
  if (!writes_) {
    files_->write(kind, target->file, ReloadFiles::Waiting{1, time});
    return;
  }
  {
    // The request is recorded before the task is submitted, since a task that ran first would find
    // nothing to write. Three reloads at times 10, 11 and 12 before the task runs leave requests 3
    // and time 12.
    std::lock_guard guard(files_->mutex);  // guards the waiting requests
    ReloadFiles::Waiting& waiting = files_->waiting[kind];
    ++waiting.requests;
    waiting.time = time;
  }
  // The task carries no count or time, only where to look, so tasks for the same file are
  // interchangeable and one can stand for several.
  writes_->submit(target->fileText,
                  [files = files_, target] { files->writeWaiting(target->kind, target->file); });
}

std::size_t WidgetCenter::count(std::string_view kind) const {
  const auto found = kinds_.find(kind);
  return found == kinds_.end() ? 0 : found->second.requests;
}

}  // namespace platform::widgets
