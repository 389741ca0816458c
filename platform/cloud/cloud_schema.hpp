#pragma once

// The private cloud database's schema, owned by this program and made on first use.
//
// Versions (the row in korvane_cloud.schema_info says which one a database has):
//   1 (2025-06) records, subscriptions and per-device change tokens; row-level security by
//     owner; a change sequence per owner; a trigger that notifies the owner's channel.
// A database written by a newer version than this program knows is refused, never changed.
//
// Invariants:
//   1. ensure() creates or upgrades the whole schema in one transaction, under an advisory lock,
//      so two installs that start together cannot both create it.
//   2. Every row belongs to its owner role (current_user); row-level security, forced also on the
//      tables' owner, lets a role see and change its own rows only.
//   3. A notification carries the record type and the kind of change, never a field value: any
//      role may listen on any channel.

#include <optional>

#include "platform/cloud/pg_connection.hpp"

namespace platform::cloud_schema {

inline constexpr int kVersion = 1;

/// Answers one row: the channel the connected role's change notifications go to.
inline constexpr const char* kChannelQuery = "SELECT korvane_cloud.channel()";

/// Creates or upgrades the schema; an error when it cannot (a newer schema, no privilege).
std::optional<CloudError> ensure(pg::PgConnection& connection);

}  // namespace platform::cloud_schema
