#include "client/views/LogRowOrder.h"

#include <algorithm>
#include <numeric>

namespace gw {

std::vector<std::size_t> SortedLogRows(const LogTable& table, std::size_t keyColumn, std::size_t timeColumn,
                                       const LogRowCompare& compare) {
  // The two cells of each row are looked up once: a month of samples sorts in a blink.
  struct Keys {
    std::string_view key, time;
  };
  std::vector<Keys> keys(table.RowCount());
  for (std::size_t row = 0; row < keys.size(); ++row) {
    table.ForEachCell(row, [&](std::size_t column, const LogCell& cell) {
      if (column == keyColumn) keys[row].key = cell.text;
      if (column == timeColumn) keys[row].time = cell.text;
    });
  }
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return compare(keys[a].key, keys[a].time, keys[b].key, keys[b].time) < 0;
  });
  return order;
}

}  // namespace gw
