#pragma once

// Shared pieces of the store tests: a temporary folder and a small two-version model.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/foundation/files.hpp"
#include "platform/store/migration.hpp"
#include "platform/store/persistent_container.hpp"
#include "platform/store/write_ahead_log_owner.hpp"

namespace store_test {

/// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TemporaryFolder {
 public:
  const std::filesystem::path& path() const { return scratch_.path(); }
  std::filesystem::path file(const std::string& name) const { return path() / name; }

 private:
  platform::files::ScratchDirectory scratch_{"korvane-store"};
};

inline std::string readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// Writes 0, no token, over the token of the SQLite file at `file`, in place.
inline void clearTheToken(const std::filesystem::path& file) {
  std::fstream bytes(file, std::ios::binary | std::ios::in | std::ios::out);
  bytes.seekp(68);  // the token: the header's application id
  bytes.write("\0\0\0\0", 4);
}

/// Leaves the store at `store` as a build that kept no record, made no owner link and wrote no
/// token into the file left it.
inline void leaveAsAnOlderBuildDid(const std::filesystem::path& store) {
  std::filesystem::remove(platform::write_ahead_log_owner::recordPath(store));
  std::filesystem::remove(platform::write_ahead_log_owner::linkPath(store));
  clearTheToken(store);
}

/// Version 2 (current): "Track" headers and "Fix" points, configurations "Default", "Cloud"
/// ("Track", "Fix") and "Local" ("Draft").
inline std::shared_ptr<const platform::ManagedObjectModel> modelV2() {
  using platform::AttributeDescription;
  using platform::EntityDescription;
  return std::make_shared<platform::ManagedObjectModel>(
      "TestModel", 2, 2,
      std::vector<EntityDescription>{
          EntityDescription(
              "Track",
              {AttributeDescription::integer64("identifier"), AttributeDescription::string("name"),
               AttributeDescription::date("created"), AttributeDescription::integer64("count")},
              {{"identifier"}}),
          EntityDescription(
              "Fix",
              {AttributeDescription::integer64("track"), AttributeDescription::integer16("kind"),
               AttributeDescription::doubleValue("latitude"),
               AttributeDescription::optionalDouble("speed")},
              {{"track"}}),
          EntityDescription("Draft", {AttributeDescription::integer64("identifier")}),
      },
      std::map<std::string, std::vector<std::string>>{
          {"Default", {"Track", "Fix", "Draft"}},
          {"Cloud", {"Track", "Fix"}},
          {"Local", {"Draft"}},
      });
}

/// Version 1: "Track" without "count", "Fix" as in version 2, plus "Session" (gone in 2).
inline std::shared_ptr<const platform::ManagedObjectModel> modelV1() {
  using platform::AttributeDescription;
  using platform::EntityDescription;
  return std::make_shared<platform::ManagedObjectModel>(
      "TestModel", 1, 1,
      std::vector<EntityDescription>{
          EntityDescription("Track", {AttributeDescription::integer64("identifier"),
                                      AttributeDescription::string("name"),
                                      AttributeDescription::date("created")}),
          EntityDescription("Fix", {AttributeDescription::integer64("track"),
                                    AttributeDescription::integer16("kind"),
                                    AttributeDescription::doubleValue("latitude"),
                                    AttributeDescription::optionalDouble("speed")}),
          EntityDescription("Session", {AttributeDescription::integer64("identifier")}),
      },
      std::map<std::string, std::vector<std::string>>{{"Default", {"Track", "Fix", "Session"}}});
}

inline std::shared_ptr<const platform::VersionedModel> onlyV1() {
  return std::make_shared<platform::VersionedModel>(
      std::vector<std::shared_ptr<const platform::ManagedObjectModel>>{modelV1()},
      std::vector<platform::MappingModel>{});
}

inline std::shared_ptr<const platform::VersionedModel> onlyV2() {
  return std::make_shared<platform::VersionedModel>(
      std::vector<std::shared_ptr<const platform::ManagedObjectModel>>{modelV2()},
      std::vector<platform::MappingModel>{});
}

/// "Local" beside a "Cloud" store with cloud options and history tracking, as a mirrored app
/// lays them out.
inline std::vector<platform::PersistentStoreDescription> localAndCloud(
    const TemporaryFolder& folder) {
  platform::PersistentStoreDescription local(folder.file("local.sqlite"));
  local.configuration = "Local";
  platform::PersistentStoreDescription cloud(folder.file("cloud.sqlite"));
  cloud.configuration = "Cloud";
  cloud.cloudContainerOptions = platform::CloudContainerOptions{"iCloud.test"};
  cloud.persistentHistoryTracking = true;
  cloud.remoteChangeNotifications = true;
  return {local, cloud};
}

inline std::shared_ptr<const platform::VersionedModel> versioned(
    std::vector<platform::MappingModel> mappings = {}) {
  return std::make_shared<platform::VersionedModel>(
      std::vector<std::shared_ptr<const platform::ManagedObjectModel>>{modelV1(), modelV2()},
      std::move(mappings));
}

/// A container over one synchronous store file.
inline std::unique_ptr<platform::PersistentContainer> openContainer(
    const std::filesystem::path& file, std::shared_ptr<const platform::VersionedModel> model,
    std::optional<std::string> configuration = std::string("Default"),
    std::optional<platform::StoreError>* error = nullptr) {  // set to the load's error, if any
  auto container = std::make_unique<platform::PersistentContainer>("Test", std::move(model));
  platform::PersistentStoreDescription d(file);
  d.configuration = std::move(configuration);
  container->setPersistentStoreDescriptions({d});
  int answers = 0;
  container->loadPersistentStores([&](const auto&, platform::Result<void, platform::StoreError> e) {
    ++answers;
    if (error && !e.ok()) *error = e.error();
  });
  EXPECT_EQ(answers, 1);
  return container;
}

/// Runs the sqlite3 command-line tool on a file; answers its standard output.
inline std::string sqlite3Cli(const std::filesystem::path& file, const std::string& sql) {
  std::filesystem::path out = file.parent_path() / "cli-output.txt";
  std::string command =
      "sqlite3 -batch '" + file.string() + "' \"" + sql + "\" > '" + out.string() + "' 2>&1";
  int rc = std::system(command.c_str());
  EXPECT_EQ(rc, 0) << readBytes(out);
  return readBytes(out);
}

}  // namespace store_test
