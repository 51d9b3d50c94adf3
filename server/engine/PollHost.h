// What the poll cycle needs of the server object around it, beyond the port, the tables and the
// notices: the shared-memory request intake, the status summary and the data log. The server
// object implements it; tests record. Called with the server lock held.
#pragma once

#include <string>

class CPollHost {
 public:
  virtual ~CPollHost() = default;
  // Whether clients are served over TCP; otherwise each poll step first serves the local
  // client's requests.
  virtual bool TcpMode() const = 0;
  // Takes the requests a local client left in the shared-memory block and dispatches them.
  // Called without the server lock (the dispatch takes it).
  virtual void ServeLocalRequests() = 0;
  // The text of status notice 301.
  virtual std::string BuildStatusSummary() = 0;
  // Writes one data-log record of the listed variables now.
  virtual void WriteDataRecord() = 0;
};
