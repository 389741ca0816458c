/*
 * Stops a connection's statements past a page limit: with 500 pages already fetched and a budget
 * of 100, the check trips above 600 and stays tripped.
 */
#include "platform/store/read_budget.hpp"

#include "platform/store/database.hpp"

namespace platform {

ReadBudget::ReadBudget(Database& db, std::uint64_t pages)
    : db_(db), limit_(db.pagesFetched() + pages) {
  db_.setProgressCheck([this] {
    exhausted_ = exhausted_ || db_.pagesFetched() > limit_;
    return exhausted_;
  });
}

ReadBudget::~ReadBudget() {
  db_.setProgressCheck({});
}

}  // namespace platform
