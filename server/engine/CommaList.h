// Items of the comma-separated lists of the driver tables: the names of an enumerated variable
// (Units) and the texts of an enumerated control parameter (EnumValues). Pure: any thread.
#pragma once

#include <cstdint>
#include <string_view>

// The item at 0-based `position`, without its separators. A position beyond the last item gives
// the last item, a negative one the first; an empty list has one empty item.
std::string_view CommaListItem(std::string_view list, std::int32_t position);
