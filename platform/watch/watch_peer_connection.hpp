#pragma once

// WatchPeerConnection: the watch's end of the local watch link, used by the korvane-watch program
// and by tests. One connected socket; frames are written whole and read through a
// WatchFrameReader, each read waiting at most the time it is given.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/foundation/result.hpp"
#include "platform/watch/watch_frame.hpp"

namespace platform::watch {

class WatchPeerConnection {
 public:
  enum class ReadStatus { frame, timedOut, closed, tooLarge, undecodable };

  /// Connects to the phone listening at `socketPath`, or says why it cannot.
  static Result<WatchPeerConnection, std::string> connect(const std::filesystem::path& socketPath);

  WatchPeerConnection(WatchPeerConnection&& other) noexcept;
  WatchPeerConnection& operator=(WatchPeerConnection&& other) noexcept;
  ~WatchPeerConnection();

  /// Writes the frame whole; false when the phone is gone.
  bool send(const WatchFrame& frame) { return sendBytes(packWatchFrame(frame)); }
  /// Writes bytes as they are (a test's malformed frame); false when the phone is gone.
  bool sendBytes(std::string_view bytes);

  /// The next frame into `frame`, waiting at most `timeoutMs` (0: only what has arrived).
  ReadStatus receive(WatchFrame& frame, int timeoutMs);

  int fd() const { return fd_; }

 private:
  explicit WatchPeerConnection(int fd) : fd_(fd) {}
  int fd_ = -1;
  WatchFrameReader reader_;
};

}  // namespace platform::watch
