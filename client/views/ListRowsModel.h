// What one row of the Variables page and of the Events page shows, from the client's tables.
// Pure functions of the tables (and of the current language); user-interface thread.
#pragma once

#include "client/app/ClientTables.h"

#include <cstdint>
#include <optional>
#include <string>

namespace gw {

inline constexpr int kVariablesDialog = 117;
inline constexpr int kVariablesContainer = 229;
inline constexpr int kEventsDialog = 119;
inline constexpr int kEventsContainer = 268;

// A row of the Variables page.
struct VariableRow {
  std::int32_t row = -1;       // the variable's display position; 0 or less: not listed
  std::string name;            // its translated name, through the client's language file again
  std::string value;           // VariableValueText
  std::int32_t lampCategory = 0;  // its state, as CContainer::GetCategoryBitmap(category, 0) takes it
};
// nullopt for an index outside the table.
std::optional<VariableRow> VariableRowOf(const ClientTables& tables, std::int32_t variable);

// A row of the Events page (row = event + 1).
struct EventRow {
  std::string text;      // set text when set, clear text when cleared, else empty; translated
  std::string category;  // GetCategoryName
  std::int32_t lampCategory = 0;  // the set or clear colour code, 0 (grey) while not reported
};
// nullopt for an index outside the table.
std::optional<EventRow> EventRowOf(const ClientTables& tables, std::int32_t event);

}  // namespace gw
