#pragma once

// The cloud container of this Linux build. A private cloud database exists only when the app
// is configured with one (a folder standing in for the user's private database); the account
// is "available" exactly then and "noAccount" otherwise. Subscriptions are kept in
// "<folder>/subscriptions.json" (written atomically), keyed by identifier.
//
// Invariants: every answer runs through the executor, after the asking call returned;
// `mutex_` guards the subscription file's read-modify-write.

#include <filesystem>
#include <mutex>

#include "platform/cloud/cloud_container.hpp"

namespace platform {

class LocalCloudContainer : public CloudContainer,
                            public std::enable_shared_from_this<LocalCloudContainer> {
 public:
  using Executor = std::function<void(std::function<void()>)>;

  LocalCloudContainer(std::string identifier, std::optional<std::filesystem::path> privateDatabase,
                      Executor executor);

  const std::string& containerIdentifier() const override { return identifier_; }
  void accountStatus(StatusCompletion completion) override;
  std::shared_ptr<CloudDatabase> privateCloudDatabase() override;

 private:
  class Database;
  std::string identifier_;
  std::optional<std::filesystem::path> folder_;
  Executor executor_;
  std::shared_ptr<Database> database_;
};

}  // namespace platform
