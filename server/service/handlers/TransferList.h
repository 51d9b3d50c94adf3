// The log-file transfers under way (what a client's report 803 may refer to): each from the 801
// that opened its file until its sending has ended, with the asker that sent the 801. A client's
// report counts only for a transfer that its own connection asked for, and only once: taking
// the report takes the transfer off the list. Transfer ids are the clients' own numbers, so two
// clients may use the same one.
//
// Under the server lock.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class CTransferList {
 public:
  struct Transfer {
    std::uint64_t serial;  // the server's own number for the transfer, never given twice
    std::uint64_t asker;   // ClientAsker::Id of the connection that sent the 801
    int transferId;
    int direction;
  };

  void Add(const Transfer& transfer) { m_transfers.push_back(transfer); }
  // The sending of transfer `serial` has ended (or never began).
  void Remove(std::uint64_t serial);
  // The report of `asker` about its transfer `transferId`: the direction of the first such
  // transfer, which leaves the list, or nothing when `asker` has none under way by that id.
  std::optional<int> TakeReported(std::uint64_t asker, int transferId);

 private:
  std::vector<Transfer> m_transfers;  // in order of start
};
