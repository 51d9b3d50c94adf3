// Test doubles for what the request families need of the server object: the shutdown
// countdown, the event log and the window's status line. Each records what it was asked.
#pragma once

#include "server/model/ServerRecords.h"
#include "server/service/handlers/EventLogSink.h"
#include "server/service/handlers/ShutdownCountdownControl.h"
#include "server/service/handlers/StatusSummary.h"

#include <string>
#include <vector>

namespace gw::test {

// Keeps the countdown's state in the status record, as the server object does.
class FakeCountdown : public ShutdownCountdownControl {
 public:
  explicit FakeCountdown(CUpsStatus& status) : m_status(status) {}
  std::int32_t& ShutdownRequesters() override { return requesters; }
  std::int32_t& ShutdownSecondsLeft() override { return m_status.ShutdownSecondsLeft; }
  std::int32_t& UpsShutdownDelay() override { return upsDelay; }
  bool HasCountdownTimer() const override { return timer; }
  void StartCountdownTimer() override {
    ++starts;
    timer = true;
  }
  bool CancelCountdownTimer() override {
    ++cancels;
    const bool had = timer;
    timer = false;
    return had;
  }
  void BroadcastAlert(std::int32_t eventIndex, std::int32_t kind) override {
    broadcasts.push_back(std::to_string(eventIndex) + "," + std::to_string(kind));
  }

  std::int32_t requesters = 0;
  std::int32_t upsDelay = -1;
  bool timer = false;
  int starts = 0;
  int cancels = 0;
  std::vector<std::string> broadcasts;

 private:
  CUpsStatus& m_status;
};

class RecordingEventLog : public EventLogSink {
 public:
  void WriteEventAndNetworkCopy(const std::string& text, std::int32_t category, float value,
                                std::int32_t colour) override {
    lines.push_back(text + "|" + std::to_string(category) + "|" + std::to_string(value) + "|" + std::to_string(colour));
  }
  std::vector<std::string> lines;
};

class RecordingStatusDisplay : public ServerStatusDisplay {
 public:
  void PostStatus(const std::string& text, int communicationsLost) override {
    posted.push_back(text + "|" + std::to_string(communicationsLost));
  }
  std::vector<std::string> posted;
};

}  // namespace gw::test
