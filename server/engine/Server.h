// CServer: all of the server's monitoring state in one object, and its start and stop.
//
// Start reads Server.ini from the working directory, brings the driver configuration up to
// date from the shipped driver file, creates the driver's "Data" and "Event" folders, opens
// the serial port, loads the driver tables under the server lock and arms the timers whose
// callbacks do all further work on their own threads. Stop ends that work in an orderly way.
//
// The server lock is the recursive lock every thread of the server takes before it touches the
// driver tables or any field below; it is also the guard of every server timer (Timers()), so
// a timer callback always runs with it held, and a timer that is replaced or stopped under it
// never runs again. Fields are public because every part of the engine works on them, always
// under the server lock (Start fills them before any other thread exists).
//
// Ownership: the server owns its timers and its serial port and ends them in Stop or, at the
// latest, in its destructor. The log is not owned and must outlive the server.
//
// Threads: Start runs on the start (worker) thread; Stop and the destructor on any thread that
// does not hold the server lock (they wait for the timer threads, which take it).
#pragma once

#include "LogWindow.h"
#include "ModemLines.h"
#include "RecursiveLock.h"
#include "SerialPort.h"
#include "ThreadTimer.h"
#include "TimerClock.h"

#include "server/model/DriverTables.h"
#include "server/model/ServerRecords.h"

#include <cstdint>
#include <memory>
#include <string>

class CServer {
 public:
  // `clock`: what the server's timers sleep on (tests give a manual one).
  explicit CServer(std::shared_ptr<CTimerClock> clock = SteadyTimerClock());
  ~CServer();
  CServer(const CServer&) = delete;
  CServer& operator=(const CServer&) = delete;

  // Where the server writes its log lines; null: nowhere. Set before Start.
  void SetLog(CLogWindow* log);
  CLogWindow& Log();

  // The modem-control lines of the port that Start opens (null: the system's). Before Start.
  void SetModemLines(std::shared_ptr<CModemLines> lines) { m_modemLines = std::move(lines); }

  // 1 when the server runs; 0 when it cannot run (a log line says why): Server.ini missing or
  // without its [Driver] section, or a driver name that is empty or not a plain file name.
  std::int32_t Start();

  // Writes the stop to the event log, ends the timers and closes the serial port. Call once,
  // without the server lock; afterwards no timer callback runs.
  void Stop();

  CRecursiveLock& ServerLock() { return *m_timers.guard; }
  // The guard (the server lock) and clock every server timer is made with.
  const CTimerContext& Timers() const { return m_timers; }
  // A server timer: its callback runs under the server lock.
  std::unique_ptr<CThreadTimer> MakeTimer(std::int32_t interval, CThreadTimer::Callback callback,
                                          std::int32_t eventIndex = -1) const;

  // [Application] of Server.ini.
  std::int16_t SystemID = 0;
  std::int32_t ListeningPort = 63333;
  // [Communications] of Server.ini: the port and its speed are used by Start alone.
  std::string PortName = "COM1";
  std::int32_t BaudRate = 2400;
  std::int32_t PollInterval = 1000;  // milliseconds
  std::int32_t Delay = 0;

  std::string ConfigurationPath;  // the driver configuration, relative to the working directory
  CUpsModel Model;
  std::int32_t Mode = 0;  // 0 smart; 1 NONO, 2 NONC, 3 NCNO, 4 NCNC contact closure

  CModemSettings ModemSettings;
  CNetworkLogSettings LogSettings;
  CUpsStatus Status;
  std::int32_t UpsShutdownDelay = -1;   // delay of the pending UPS shutdown; -1: none pending
  std::int32_t ShutdownRequesters = 0;  // events and clients that asked for the shutdown
  std::int32_t TcpMode = 0;             // 1 while clients are served over TCP

  std::unique_ptr<CSerialPort> SerialPort;  // null before Start and after Stop

  std::unique_ptr<CThreadTimer> PollTimer;
  std::unique_ptr<CThreadTimer> DataLogTimer;   // null while data logging is off
  std::unique_ptr<CThreadTimer> ScheduleTimer;  // null while no scheduled action is due
  std::unique_ptr<CThreadTimer> ShutdownCountdownTimer;

 private:
  bool ReadSettings();
  void PrepareDriverFolders();
  void OpenSerialPort();
  void LoadTables();
  void ArmTimers();
  // Ends every timer: taken out and disabled under the lock, then waited for without it.
  void EndTimers();

  CTimerContext m_timers;
  CLogWindow* m_log = nullptr;
  std::shared_ptr<CModemLines> m_modemLines;
};
