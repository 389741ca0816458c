#pragma once

// The timeline reloads the app asks for, delivered to the widget host through files:
//
//   <group container>/WidgetKit/reload-<kind>   {"kind":"…","sequence":n,"time":<unix seconds>}
//
// Invariants:
//  1. A reload replaces its kind's file atomically (temporary file, rename), so the host's
//     watcher sees a whole file; the sequence grows by one per request of that kind, carried on
//     from the file already there. Nothing is synced to disk: a reload only matters to a host
//     running now, and the recorder asks for one every second.
//  2. Callers write their payload (renamed into place) before they ask for the reload, so a host
//     that re-reads on the change sees the new payload.
//  3. A kind is one path component: empty kinds, "." and "..", and kinds holding "/" are refused
//     and reload nothing.
//  4. A reload file that cannot be written is reported when the failures start, and once more
//     when a reload file is written again, not on every reload (a full disk would otherwise
//     fill stderr at the recorder's pace).
//  5. Given a write queue (the one the payloads are written on, so a reload still lands after
//     its payload), the files are written there: reloads of one kind that wait together land
//     as one write whose sequence counts them all and whose time is the last one's.
// With no widget host watching, a reload only replaces the file, as on the platform.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/coalescing_write_queue.hpp"

namespace platform::widgets {

/// "Reload the timelines of every widget of one kind".
class IWidgetCenter {
 public:
  virtual ~IWidgetCenter() = default;
  virtual void reloadTimelines(const std::string& kind) = 0;
};

/// The reload file of `kind` in `groupContainer`; nothing for a kind that is not one path
/// component (invariant 3).
std::optional<std::filesystem::path> reloadFilePath(const std::filesystem::path& groupContainer,
                                                    std::string_view kind);

struct ReloadRecord {
  std::string kind;
  std::int64_t sequence = 0;
  double time = 0;  // unix seconds
};
/// Bytes a reload file is read up to: its record takes a few dozen.
inline constexpr std::uint64_t kMaxReloadFileBytes = 4096;
/// The largest sequence a reload file holds: counted on from there, it still fits.
inline constexpr std::int64_t kMaxReloadSequence = std::int64_t{1} << 53;

/// The record in the text of a reload file; nothing when it does not decode, its sequence is
/// not within 0...kMaxReloadSequence or its time is before 1970.
std::optional<ReloadRecord> parseReloadRecord(std::string_view text);
/// The record in a reload file; nothing when it is missing, longer than kMaxReloadFileBytes or
/// does not decode.
std::optional<ReloadRecord> readReloadRecord(const std::filesystem::path& file);

/// The real widget center. It remembers what it was asked in bounded memory (the recorder asks
/// every second for hours): the latest requests and a count per kind. Not thread-safe.
class WidgetCenter final : public IWidgetCenter {
 public:
  /// `clock` (not null) dates the reload files; `writes`, when given, writes them (invariant 5).
  WidgetCenter(std::filesystem::path groupContainer, std::shared_ptr<const Clock> clock,
               std::shared_ptr<CoalescingWriteQueue> writes = nullptr);

  void reloadTimelines(const std::string& kind) override;

  /// The requests remembered: the latest kRememberedRequests.
  static constexpr std::size_t kRememberedRequests = 16;

  /// The latest kinds asked for, oldest first (refused kinds included).
  const std::deque<std::string>& requests() const { return requests_; }
  /// How many times `kind` was asked for.
  std::size_t count(std::string_view kind) const;
  /// How many different kinds were asked for: the app has a handful.
  std::size_t kindCount() const { return kinds_.size(); }

 private:
  struct ReloadFiles;  // the writing side, shared with queued writes

  std::filesystem::path groupContainer_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<CoalescingWriteQueue> writes_;
  std::shared_ptr<ReloadFiles> files_;
  std::deque<std::string> requests_;  // at most kRememberedRequests

  /// Where a kind's reloads are written, made once: a queued write holds it, not copies.
  struct Target {
    std::string kind;
    std::filesystem::path file;
    std::string fileText;  // the write queue's key
  };
  struct Kind {
    std::size_t requests = 0;
    std::shared_ptr<const Target> target;  // nothing: a refused kind
  };
  std::map<std::string, Kind, std::less<>> kinds_;  // looked up once a reload, by kind
};

}  // namespace platform::widgets
