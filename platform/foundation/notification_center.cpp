/*
 * Keeps block observers in a registry ordered by id and calls the matching ones on the posting
 * thread. The center owns the registry while tokens refer to it weakly, so a token that ends after
 * its center finds nothing to remove. Posting copies the matching entries under the lock and runs
 * them once it is released. Removal erases the entry and clears a flag shared with those copies,
 * which is how a delivery under way learns of it.
 */
#include "platform/foundation/notification_center.hpp"

#include <vector>

namespace platform {

struct NotificationObserver::Registry {
  using Block = NotificationCenter::Block;
  struct Entry {
    std::string name;                    // empty: every notification
    std::shared_ptr<const Block> block;  // shared with deliveries in progress
    std::shared_ptr<std::atomic<bool>> active;
  };

  std::mutex mutex;                        // guards entries, nextId
  std::map<std::uint64_t, Entry> entries;  // by id, which is the order of addition
  std::uint64_t nextId = 1;
};

void NotificationObserver::remove() {
  auto registry = registry_.lock();
  if (!registry) return;
  std::shared_ptr<const NotificationCenter::Block> block;  // dies unlocked: captures may post
  {
    std::lock_guard lock(registry->mutex);  // guards entries
    auto it = registry->entries.find(id_);
    if (it == registry->entries.end()) return;
    // Erasing the entry does not reach a post() that has already copied it, so the shared flag is
    // cleared as well.
    it->second.active->store(false, std::memory_order_release);
    block = std::move(it->second.block);
    registry->entries.erase(it);
  }
  registry_.reset();
}

NotificationCenter::NotificationCenter()
    : registry_(std::make_shared<NotificationObserver::Registry>()) {}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

ObserverToken NotificationCenter::addObserver(std::string name, Block block) {
  std::lock_guard lock(registry_->mutex);  // guards entries, nextId
  const std::uint64_t id = registry_->nextId++;
  registry_->entries.emplace(
      id, NotificationObserver::Registry::Entry{std::move(name),
                                                std::make_shared<const Block>(std::move(block)),
                                                std::make_shared<std::atomic<bool>>(true)});
  return std::make_shared<NotificationObserver>(registry_, id);
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
  if (token) token->remove();
}

void NotificationCenter::post(std::string name, std::any userInfo) {
  post(Notification{std::move(name), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  struct Call {
    std::shared_ptr<const Block> block;
    std::shared_ptr<std::atomic<bool>> active;
  };
  std::vector<Call> calls;
  {
    std::lock_guard lock(registry_->mutex);  // guards entries
    for (const auto& [id, entry] : registry_->entries) {
      if (entry.name.empty() || entry.name == notification.name) {
        calls.push_back(Call{entry.block, entry.active});
      }
    }
  }
  for (const auto& call : calls) {
    // The flag is read just before each call: if A and B were both copied and A removes B, B is
    // skipped. An empty block is skipped too, since calling an empty std::function throws.
    if (call.active->load(std::memory_order_acquire) && *call.block) (*call.block)(notification);
  }
}

}  // namespace platform
