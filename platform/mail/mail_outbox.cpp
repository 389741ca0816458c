#include "platform/mail/mail_outbox.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/uuid.hpp"
#include "platform/mail/mime_message.hpp"

namespace platform {

namespace {

std::mutex installedMutex;
std::weak_ptr<MailOutbox> installedOutbox;  // guarded by installedMutex

std::string errorText(int error) {
  return std::strerror(error);
}

/// Makes `folder` and its missing parents, each new one private to the user (0700).
Result<void, std::string> makePrivateFolder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return Failure{"not a folder: " + folder.filename().string()};
  }
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    auto parent = makePrivateFolder(folder.parent_path());
    if (!parent.ok()) return parent;
  }
  if (::mkdir(folder.c_str(), 0700) != 0) return Failure{errorText(errno)};
  // The umask may have taken bits away, never added any; this states the mode exactly.
  if (::chmod(folder.c_str(), 0700) != 0) return Failure{errorText(errno)};
  return {};
}

/// "20261215T065400Z-1B4E28BA.eml": sorts by time; the random part keeps two mails of one
/// second apart.
std::string fileName(Date date) {
  const auto seconds = static_cast<std::time_t>(date.unixTime());
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char time[32];
  std::strftime(time, sizeof time, "%Y%m%dT%H%M%SZ", &utc);
  return std::string(time) + "-" + makeUUIDString().substr(0, 8) + ".eml";
}

}  // namespace

std::shared_ptr<MailOutbox> MailOutbox::install(Settings settings) {
  if (!settings.clock) settings.clock = RunLoop::main().clock();
  std::lock_guard lock(installedMutex);
  if (!installedOutbox.expired()) fatalError("A mail outbox is installed already");
  std::shared_ptr<MailOutbox> outbox(new MailOutbox(std::move(settings)));
  installedOutbox = outbox;
  return outbox;
}

std::shared_ptr<MailOutbox> MailOutbox::installed() {
  std::lock_guard lock(installedMutex);
  return installedOutbox.lock();
}

MailOutbox::~MailOutbox() {
  std::lock_guard lock(installedMutex);
  // Only the installed one's slot is ours to clear; an expired slot is already clear.
  installedOutbox.reset();
}

std::filesystem::path MailOutbox::folder(Box box) const {
  return box == Box::drafts ? settings_.folder / "Drafts" : settings_.folder;
}

Result<std::filesystem::path, std::string> MailOutbox::write(const MailDraft& draft,
                                                             Box box) const {
  assertMainThread();
  const Date now = settings_.clock->now();
  const std::filesystem::path into = folder(box);
  if (auto made = makePrivateFolder(into); !made.ok()) {
    return Failure{"cannot make the mail folder: " + made.error()};
  }
  const std::string text =
      mimeMessageText(draft, MailEnvelope{settings_.from, now, makeMessageId()});
  const std::filesystem::path path = into / fileName(now);
  errno = 0;
  if (!files::writeAtomically(path, text, 0600)) {
    return Failure{"cannot write the mail: " + errorText(errno)};
  }
  return path;
}

}  // namespace platform
