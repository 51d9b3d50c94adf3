/*
 * Picks one item of a comma-separated list by skipping commas from the front; when the commas run
 * out, the last item stands.
 */
#include "CommaList.h"

std::string_view CommaListItem(std::string_view list, std::int32_t position) {
  std::size_t start = 0;
  for (std::int32_t i = 0; i < position; ++i) {
    const std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  const std::size_t end = list.find(',', start);
  return list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}
