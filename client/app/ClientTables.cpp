/*
 * Implements the table helpers: the list of variable names and each meter's range. In that range a
 * limit set in client.ini wins over the server's, and an unknown server limit gives 0.
 */
#include "client/app/ClientTables.h"

namespace gw {

std::vector<std::string> VariableTable::Names() const {
  std::vector<std::string> names;
  // The MAX_VARIABLES bound stops a Count above the array size from indexing past it.
  for (std::int32_t i = 0; i < Count && i < MAX_VARIABLES; ++i) names.push_back(Variables[static_cast<std::size_t>(i)].Name);
  return names;
}

std::int32_t ClientTables::MeterMinimum(int meter) const {
  if (meter < 0 || meter >= 4) return 0;
  const auto m = static_cast<std::size_t>(meter);
  if (meters[m].m_bMinimumSet) return meters[m].m_nMinimum;
  return serverRanges[m].minimumKnown ? serverRanges[m].minimum : 0;
}

std::int32_t ClientTables::MeterMaximum(int meter) const {
  if (meter < 0 || meter >= 4) return 0;
  const auto m = static_cast<std::size_t>(meter);
  if (meters[m].m_bMaximumSet) return meters[m].m_nMaximum;
  return serverRanges[m].maximumKnown ? serverRanges[m].maximum : 0;
}

void ClientTables::RestoreServerRange(int meter) {
  if (meter < 0 || meter >= 4) return;
  CMeterSettings& m = meters[static_cast<std::size_t>(meter)];
  m.m_bMinimumSet = false;
  m.m_bMaximumSet = false;
}

}  // namespace gw
