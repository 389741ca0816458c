#pragma once

// The data of option lists: a section (OperatorData) is an optional header and rows, each row
// an item with the configurator that shows it; an operator (IOperator) builds the sections.

#include <memory>
#include <vector>

#include "app/kit/view_configurator.hpp"

namespace korvane {

template <typename Item>
struct OperatorData {
  struct Row {
    Item item;
    std::shared_ptr<IViewConfigurator> configurator;
  };

  std::shared_ptr<IViewConfigurator> header;  // none: the data source's offsets apply
  std::vector<Row> rows;
};

template <typename Item>
class IOperator {
 public:
  using Data = Item;
  virtual ~IOperator() = default;
  virtual std::vector<OperatorData<Item>> sections() const = 0;
};

/// What a list screen keeps of its data source: the call that rebuilds it.
class IDataSource {
 public:
  virtual ~IDataSource() = default;
  virtual void reload() = 0;
};

/// Header heights of sections that have no header configurator (points).
struct TableDataSourceConfig {
  double topSectionOffset = 0;       // section 0
  double defaultSectionsOffset = 0;  // every other section
};

}  // namespace korvane
