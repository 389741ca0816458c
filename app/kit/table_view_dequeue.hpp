#pragma once

// Dequeue with registration: ask the table for a reusable view; on a miss register the nib or
// class under the identifier and ask again. Registration thus happens once per identifier and
// table, lazily, at the first miss; afterwards the table always yields a view.

#include <memory>
#include <string>

#include "app/kit/reusable_view.hpp"
#include "app/kit/view_configurator.hpp"
#include "platform/ui/collection_view.hpp"
#include "platform/ui/table_view.hpp"

namespace korvane {

std::shared_ptr<platform::TableViewCell> dequeueCell(platform::TableView& table,
                                                     const std::string& reuseIdentifier,
                                                     const NibReference& nib);
std::shared_ptr<platform::TableViewCell> dequeueCell(platform::TableView& table,
                                                     const std::string& reuseIdentifier,
                                                     const ClassReference& cellClass);
std::shared_ptr<platform::TableViewHeaderFooterView> dequeueHeaderFooter(
    platform::TableView& table, const std::string& reuseIdentifier, const NibReference& nib);
std::shared_ptr<platform::TableViewHeaderFooterView> dequeueHeaderFooter(
    platform::TableView& table, const std::string& reuseIdentifier,
    const ClassReference& viewClass);

/// By a configurator's reuse info: nib or class as it says.
std::shared_ptr<platform::TableViewCell> dequeueCell(platform::TableView& table,
                                                     const ReuseInfo& info);
std::shared_ptr<platform::TableViewHeaderFooterView> dequeueHeaderFooter(platform::TableView& table,
                                                                         const ReuseInfo& info);

/// The collection's cell for the configurator's identifier; registers nothing (the
/// collection's owner registers its cells first).
std::shared_ptr<platform::CollectionViewCell> dequeueConfigurableCell(
    platform::CollectionView& collection, const IViewConfigurator& configurator,
    const platform::IndexPath& indexPath);

}  // namespace korvane
