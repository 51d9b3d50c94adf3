/*
 * Keeps transfers under way in start order, removed by serial when sending ends or taken once by
 * asker and id when a report arrives.
 */
#include "TransferList.h"

#include <algorithm>

void CTransferList::Remove(std::uint64_t serial) {
  m_transfers.erase(std::remove_if(m_transfers.begin(), m_transfers.end(),
                                   [serial](const Transfer& transfer) { return transfer.serial == serial; }),
                    m_transfers.end());
}

// Only the first match leaves, so a repeated report finds nothing.
std::optional<int> CTransferList::TakeReported(std::uint64_t asker, int transferId) {
  const auto found = std::find_if(m_transfers.begin(), m_transfers.end(), [&](const Transfer& transfer) {
    return transfer.asker == asker && transfer.transferId == transferId;
  });
  if (found == m_transfers.end()) return std::nullopt;
  const int direction = found->direction;
  m_transfers.erase(found);
  return direction;
}
