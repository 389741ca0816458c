/*
 * Hands out reusable table cells and header views, registering a view's source only when the table
 * has nothing to give. Four overloads, for cells and headers from a nib or a class, share one
 * pattern of asking, registering and asking again. The two that take a ReuseInfo unpack it and
 * forward to one of those four. No state is kept here, since the table itself remembers its
 * registrations.
 */
#include "app/kit/table_view_dequeue.hpp"

#include "platform/foundation/fatal_error.hpp"

namespace korvane {

namespace {

// Turns a null result into a program stop that names the identifier, so the second request in each
// function below never passes null to its caller. Being a template, it serves cells and header
// views alike.
template <typename Result>
std::shared_ptr<Result> orStop(std::shared_ptr<Result> view, const std::string& identifier) {
  // Cannot happen after a registration; a builder of the wrong type already stopped the program.
  if (!view) platform::fatalError("No reusable view for \"" + identifier + "\"");
  return view;
}

}  // namespace

std::shared_ptr<platform::TableViewCell> dequeueCell(platform::TableView& table,
                                                     const std::string& reuseIdentifier,
                                                     const NibReference& nib) {
  // The first request doubles as the test for an earlier registration, so no separate list of
  // known identifiers is needed.
  if (auto cell = table.dequeueReusableCell(reuseIdentifier)) return cell;
  table.registerNib(nib.name, nib.instantiate, reuseIdentifier);
  return orStop(table.dequeueReusableCell(reuseIdentifier), reuseIdentifier);
}

std::shared_ptr<platform::TableViewCell> dequeueCell(platform::TableView& table,
                                                     const std::string& reuseIdentifier,
                                                     const ClassReference& cellClass) {
  if (auto cell = table.dequeueReusableCell(reuseIdentifier)) return cell;
  // A class is registered by its factory alone, whereas a nib also passes its name.
  table.registerClass(cellClass.instantiate, reuseIdentifier);
  return orStop(table.dequeueReusableCell(reuseIdentifier), reuseIdentifier);
}

std::shared_ptr<platform::TableViewHeaderFooterView> dequeueHeaderFooter(
    platform::TableView& table, const std::string& reuseIdentifier, const NibReference& nib) {
  if (auto view = table.dequeueReusableHeaderFooterView(reuseIdentifier)) return view;
  // Header views have their own pair of table calls for registering and dequeuing, separate from
  // those for cells.
  table.registerHeaderFooterNib(nib.name, nib.instantiate, reuseIdentifier);
  return orStop(table.dequeueReusableHeaderFooterView(reuseIdentifier), reuseIdentifier);
}

std::shared_ptr<platform::TableViewHeaderFooterView> dequeueHeaderFooter(
    platform::TableView& table, const std::string& reuseIdentifier,
    const ClassReference& viewClass) {
  if (auto view = table.dequeueReusableHeaderFooterView(reuseIdentifier)) return view;
  table.registerHeaderFooterClass(viewClass.instantiate, reuseIdentifier);
  return orStop(table.dequeueReusableHeaderFooterView(reuseIdentifier), reuseIdentifier);
}

std::shared_ptr<platform::TableViewCell> dequeueCell(platform::TableView& table,
                                                     const ReuseInfo& info) {
  // The generic lambda receives whichever type the variant holds, and overload resolution picks
  // the nib or class version for it at compile time. A further alternative in the variant would
  // need its own overload, or this would not compile.
  return std::visit(
      [&](const auto& registration) { return dequeueCell(table, info.identifier, registration); },
      info.registration);
}

std::shared_ptr<platform::TableViewHeaderFooterView> dequeueHeaderFooter(platform::TableView& table,
                                                                         const ReuseInfo& info) {
  return std::visit(
      [&](const auto& registration) {
        return dequeueHeaderFooter(table, info.identifier, registration);
      },
      info.registration);
}

std::shared_ptr<platform::CollectionViewCell> dequeueConfigurableCell(
    platform::CollectionView& collection, const IViewConfigurator& configurator,
    const platform::IndexPath& indexPath) {
  // There is one request and no retry here, and the index path goes along with it.
  return collection.dequeueReusableCell(configurator.reuseInfo().identifier, indexPath);
}

}  // namespace korvane
