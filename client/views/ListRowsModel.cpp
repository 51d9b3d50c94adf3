/*
 * Turns one variable or event of the client tables into the texts and lamp category of its list
 * row. An index outside its table gives nullopt.
 */
#include "client/views/ListRowsModel.h"

#include "client/app/ClientTexts.h"
#include "client/app/Translate.h"
#include "client/views/VariableTexts.h"

namespace gw {

std::optional<VariableRow> VariableRowOf(const ClientTables& tables, std::int32_t variable) {
  if (!tables.variables.IsVariable(variable)) return std::nullopt;
  const CVariable& v = tables.variables.Variables[static_cast<std::size_t>(variable)];
  VariableRow row;
  row.row = v.DisplayPosition;
  row.name = TranslateClientText(v.TranslatedName);
  row.value = VariableValueText(v);
  row.lampCategory = v.ZoneState;
  return row;
}

std::optional<EventRow> EventRowOf(const ClientTables& tables, std::int32_t event) {
  if (!tables.events.IsEvent(event)) return std::nullopt;
  const CEventRecord& e = tables.events.Events[static_cast<std::size_t>(event)];
  EventRow row;
  // A state other than 1 or 0 leaves the text empty and the lamp at its default 0. The category is
  // filled either way.
  if (e.State == 1) {
    row.text = TranslateClientText(e.SetName);
    row.lampCategory = e.SetColour;
  } else if (e.State == 0) {
    row.text = TranslateClientText(e.ClearName);
    row.lampCategory = e.ClearColour;
  }
  row.category = GetCategoryName(e.Category);
  return row;
}

}  // namespace gw
