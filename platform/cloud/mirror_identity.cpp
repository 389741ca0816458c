#include "platform/cloud/mirror_identity.hpp"

#include "platform/cloud/mirror_keys.hpp"
#include "platform/cloud/mirror_shortfall.hpp"

namespace platform {

Result<MirrorMetadata::DeviceIdentity, StoreError> giveMirrorIdentity(MirroredStore& store) {
  MirrorMetadata meta(*store.db);
  if (auto created = meta.createTables(); !created.ok()) return created.error();
  // Before every store had one from its making, a store got its identifier when first mirrored:
  // one without it holds nothing that came from elsewhere.
  auto identified = meta.hasDeviceID();
  if (!identified) return identified.error();
  MirrorKeys keys(store);
  if (auto prepared = keys.prepare(identified.value()); !prepared.ok()) return prepared.error();
  if (auto prepared = MirrorShortfall(store, keys).prepare(); !prepared.ok()) {
    return prepared.error();
  }
  // What the file held then keeps the names of the install it was copied from, or of what it is
  // when it had no identifier yet: a few rows and one a trip, never one a point (MirrorNames).
  MirrorNames& names = keys.names();
  if (auto made = names.createTable(); !made.ok()) return made.error();
  const auto inherit = [&](const std::string& previous) { return names.recordNaming(previous); };
  const auto first = [&]() { return names.recordNaming(""); };
  auto device = meta.deviceID(inherit, first);
  if (!device) return device.error();
  if (device->replaced) {
    store.write(LogLevel::info, "The mirrored store " + store.url.string() +
                                    " was not made where it is (a copied data folder, or one "
                                    "kept before stores were told apart): it syncs as a new "
                                    "install, " +
                                    device->deviceID + ", no longer as " + *device->replaced +
                                    ", and sends what it held from before under that one's names");
  }
  return device;
}

}  // namespace platform
