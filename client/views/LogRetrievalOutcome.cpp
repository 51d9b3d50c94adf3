/*
 * Maps a retrieval status to its message; any status not listed gives an empty string.
 */
#include "client/views/LogRetrievalOutcome.h"

#include "client/app/TransferJob.h"

namespace gw {

std::string RetrievalEndMessage(std::int32_t status) {
  switch (status) {
    case TRANSFER_ANALYZE_FAILED:
    case TRANSFER_BAD_NAME:
    case TRANSFER_RECEIVE_FAILED:
      return kUnableToRetrieveText;
    default:
      return {};
  }
}

}  // namespace gw
