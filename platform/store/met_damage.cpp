/*
 * Tells file damage from SQLite's other results by the primary code.
 */
#include "platform/store/met_damage.hpp"

#include <sqlite3.h>

namespace platform {

bool MetDamage::isDamage(int code) {
  // Extended codes keep their primary code in the low byte.
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace platform
