// The order in which a log viewer lists the rows a parser gathered: the row numbers of the
// table sorted by two of its cells (the date key and the time text) with the viewer's
// comparison; rows that compare equal keep the order they came in. Pure function.
#pragma once

#include "client/app/LogTable.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace gw {

// Negative when the row with key A and time A goes first.
using LogRowCompare =
    std::function<int(std::string_view keyA, std::string_view timeA, std::string_view keyB, std::string_view timeB)>;

// The 0-based rows of `table` in list order; `keyColumn` and `timeColumn` count from 1.
std::vector<std::size_t> SortedLogRows(const LogTable& table, std::size_t keyColumn, std::size_t timeColumn,
                                       const LogRowCompare& compare);

}  // namespace gw
