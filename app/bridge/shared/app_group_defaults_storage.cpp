/*
 * Maps typed payloads to JSON bytes under fixed keys of one suite. A store encodes the payload,
 * remembers the bytes and the payload in the cache of that type, then sets the bytes. A read
 * fetches the bytes and lets the same cache either decode them or give back its earlier result.
 * Both directions meet only in the suite and that cache, so a payload type must stay bound to a
 * single key.
 */
#include "app/bridge/shared/app_group_defaults_storage.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/payload_coding.hpp"

namespace korvane {

std::string_view keyText(AppGroupStorageKey key) {
  switch (key) {
    case AppGroupStorageKey::kUIKitWidgetData:
      return "kUIKitWidgetData";
    case AppGroupStorageKey::kQuickStartState:
      return "kQuickStartState";
    case AppGroupStorageKey::kLastTrip:
      return "kLastTrip";
    case AppGroupStorageKey::kWidgetStatisticsData:
      return "kWidgetStatisticsData";
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return {};
}

namespace {

// The key texts as the suite takes them, made once: a payload is stored every second.
const std::string& appGroupKeyString(AppGroupStorageKey key) {
  static const std::array<std::string, kAllAppGroupStorageKeys.size()> strings = [] {
    std::array<std::string, kAllAppGroupStorageKeys.size()> made;
    for (std::size_t i = 0; i < made.size(); ++i) {
      made[i] = std::string(keyText(kAllAppGroupStorageKeys[i]));
    }
    return made;
  }();
  // The enum value is the index, which holds only while kAllAppGroupStorageKeys lists the
  // enumerators in declaration order: kLastTrip is 2 and its text is made at index 2. A reordered
  // list would store payloads under each other's keys.
  return strings[static_cast<std::size_t>(key)];
}

}  // namespace

std::shared_ptr<platform::UserDefaults> AppGroupDefaultsStorage::openSuite(
    const platform::Sandbox& sandbox, std::shared_ptr<platform::CoalescingWriteQueue> writes) {
  // Design note 5.
  return platform::UserDefaults::suite(sandbox, std::string(kAppGroupSuiteName), {},
                                       platform::files::Durability::unsynced, std::move(writes));
}

AppGroupDefaultsStorage::AppGroupDefaultsStorage(std::shared_ptr<platform::UserDefaults> suite)
    : suite_(std::move(suite)) {
  removeStaleKeys();
}

// Keys are matched by their text, so changing a text in keyText() makes the next construction
// delete whatever was stored under the old one.
void AppGroupDefaultsStorage::removeStaleKeys() {
  for (const auto& [key, value] : suite_->dictionaryRepresentation()) {
    bool known = false;
    for (const AppGroupStorageKey candidate : kAllAppGroupStorageKeys) {
      known = known || key == keyText(candidate);
    }
    if (!known) suite_->removeObject(key);
  }
}

std::optional<platform::Data> AppGroupDefaultsStorage::data(AppGroupStorageKey key) const {
  return suite_->data(appGroupKeyString(key));
}

// Bypasses the cache: if these bytes differ from the remembered ones, the next typed read notices
// and decodes them.
void AppGroupDefaultsStorage::setData(const platform::Data& bytes, AppGroupStorageKey key) {
  suite_->set(platform::DefaultsValue(bytes), appGroupKeyString(key));
}

template <class Payload>
std::optional<Payload> AppGroupDefaultsStorage::read(AppGroupStorageKey key) const {
  const std::optional<platform::Data> bytes = data(key);
  if (!bytes) return std::nullopt;
  return cache<Payload>().decode(*bytes);
}

template <class Payload>
void AppGroupDefaultsStorage::write(const Payload& payload, AppGroupStorageKey key) {
  const std::optional<std::string> text = encodePayload(payload);
  // Leaving here keeps the cache as it was too, so it never remembers a payload that was not
  // handed to the suite.
  if (!text) return;  // design note 3
  // From bytes, not chars: the copy is one block move, not a conversion per character.
  const auto* first = reinterpret_cast<const std::uint8_t*>(text->data());
  platform::Data bytes(first, first + text->size());
  // Has to come before the bytes are moved into the suite's value below. Remembering the payload
  // spares the next read a decode of what was just written.
  cache<Payload>().remember(bytes, payload);
  suite_->set(platform::DefaultsValue(std::move(bytes)), appGroupKeyString(key));
}

std::optional<WidgetData> AppGroupDefaultsStorage::widgetData() const {
  return read<WidgetData>(AppGroupStorageKey::kUIKitWidgetData);
}
std::optional<QuickStartState> AppGroupDefaultsStorage::quickStartState() const {
  return read<QuickStartState>(AppGroupStorageKey::kQuickStartState);
}
std::optional<Trip> AppGroupDefaultsStorage::lastTrip() const {
  const std::optional<LastTripPayload> payload =
      read<LastTripPayload>(AppGroupStorageKey::kLastTrip);
  // Two kinds of nothing become one: no readable payload, and a readable payload whose trip is
  // empty. Callers cannot tell them apart.
  return payload ? payload->trip : std::nullopt;
}
std::optional<WidgetStatisticsData> AppGroupDefaultsStorage::statistics() const {
  return read<WidgetStatisticsData>(AppGroupStorageKey::kWidgetStatisticsData);
}

void AppGroupDefaultsStorage::store(const WidgetData& data) {
  write(data, AppGroupStorageKey::kUIKitWidgetData);
}
void AppGroupDefaultsStorage::store(const QuickStartState& state) {
  write(state, AppGroupStorageKey::kQuickStartState);
}
void AppGroupDefaultsStorage::store(const std::optional<Trip>& trip) {
  write(LastTripPayload{trip}, AppGroupStorageKey::kLastTrip);
}
void AppGroupDefaultsStorage::store(const WidgetStatisticsData& data) {
  write(data, AppGroupStorageKey::kWidgetStatisticsData);
}

void AppGroupDefaultsStorage::storeTogether(const std::function<void()>& writes) {
  // The batch lives until this function is left, so it closes after `writes` has returned, or
  // while an exception from it passes through.
  const platform::UserDefaults::WriteBatch batch(*suite_);
  writes();
}

void AppGroupDefaultsStorage::synchronize() {
  suite_->synchronize();
}

platform::UserDefaults::Observation AppGroupDefaultsStorage::addObserver(
    AppGroupStorageKey key, std::function<void()> observer) {
  // Subscribes before the first direct call, so a change made while `observer` runs is not missed.
  // The new value is dropped: the observer is told only that something changed and reads the
  // payload itself.
  platform::UserDefaults::Observation observation =
      suite_->observe(std::string(keyText(key)),
                      [observer](const std::optional<platform::DefaultsValue>&) { observer(); });
  observer();
  return observation;
}

}  // namespace korvane
