// CServer: all of the server's monitoring state in one object, the parts of the engine and the
// client service it owns and wires together, and its start and stop.
//
// Start reads Server.ini from the working directory, brings the driver configuration up to
// date from the shipped driver file, creates the driver's "Data" and "Event" folders, opens
// the serial port, opens the client link (TCP, or the shared-memory link when TCP cannot be
// used), loads the driver tables under the server lock, arms the schedule, poll and data-log
// timers whose callbacks do all further work on their own threads, and writes "Gridwarden
// started" to the event log. Stop ends that work in an orderly way.
//
// The parts: the poll cycle (PollCycle.h) with the variable update, the events and their
// actions (EventActions.h), the shutdown countdown and the operating-system shutdown, the
// scheduler, the data and event logs with their network copy, LAN broadcasts, command files,
// and the client service with its request families. Each takes what it needs through its
// constructor; the server owns them all.
//
// The server lock is the recursive lock every thread of the server takes before it touches the
// driver tables or any field below; it is also the guard of every server timer (Timers()), so
// a timer callback always runs with it held, and a timer that is replaced or stopped under it
// never runs again. Fields are public because every part of the engine works on them, always
// under the server lock (Start fills them before any other thread exists).
//
// Ownership: the server owns its timers, its serial port, the client service and the request
// families, and ends them in Stop or, at the latest, in its destructor. The log, the message
// display and the status display are not owned and must outlive the server.
//
// Threads: Start runs on the start (worker) thread; Stop and the destructor on any thread that
// does not hold the server lock (they wait for the server's threads, which take it).
#pragma once

#include "server/engine/LogWindow.h"
#include "server/engine/MessageDisplay.h"
#include "server/engine/ModemLines.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/engine/SerialPort.h"
#include "server/engine/ThreadTimer.h"
#include "server/engine/TimerClock.h"
#include "server/model/DriverTables.h"
#include "server/model/ServerRecords.h"
#include "server/interfaces/ClientNotifier.h"
#include "server/service/ClientServiceSettings.h"
#include "server/service/RequestHandlerChain.h"
#include "server/service/handlers/StatusSummary.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>

class CCalendarClock;
class CClientService;
class CCommandFileRunner;
class CDataLogger;
class CEventActions;
class CLanBroadcaster;
class CLogFiles;
class CNetworkCopy;
class COsShutdown;
class CPollCycle;
class CScheduler;
class CServiceRecord;
class CShutdownCountdown;
class CUpsLine;
class CVariableUpdate;
class EventRequests;
class LogTransferRequests;
class RecipientRequests;
class ScheduleRequests;
class StatusRequests;
class UpsControlRequests;
class VariableRequests;

// The start of every line that says why the server cannot start.
inline constexpr const char* kCannotStartPrefix = "Gridwarden Server cannot start: ";

// Why the working folder is no server's: "there is no readable Server.ini in <folder>.", or ""
// when Server.ini is there. Checked before anything is done to the machine.
std::string MissingSettingsReason();

class CServer {
 public:
  // `clock`: what the server's timers sleep on (tests give a manual one).
  explicit CServer(std::shared_ptr<CTimerClock> clock = SteadyTimerClock());
  ~CServer();
  CServer(const CServer&) = delete;
  CServer& operator=(const CServer&) = delete;

  // Set before Start; none is owned.
  // Where the server writes its log lines; null: nowhere.
  void SetLog(CLogWindow* log) { m_log = log; }
  // How the operator is shown a message; null: as a log line, answered with the default.
  void SetMessageDisplay(CMessageDisplay* messages) { m_messages = messages; }
  // The window's status line and icon; null: no window.
  void SetStatusDisplay(ServerStatusDisplay* display) { m_statusDisplay = display; }
  // The modem-control lines of the port that Start opens (null: the system's).
  void SetModemLines(std::shared_ptr<CModemLines> lines) { m_modemLines = std::move(lines); }
  // The client service's settings before Start adds those of Server.ini (tests shorten waits
  // and rename the shared-memory blocks).
  void SetClientServiceSettings(const ClientServiceSettings& settings) { m_serviceSettings = settings; }
  // The local date and time of the logs and the schedule (default: the system's).
  void SetCalendarClock(std::shared_ptr<CCalendarClock> calendar);
  // What a refused start says in the log: the line (kCannotStartPrefix and why), or nothing to
  // leave it unsaid (a start the service manager repeats every few seconds). Null: every line.
  void SetStartRefusalFilter(std::function<std::optional<std::string>(const std::string& line)> filter) {
    m_refusalFilter = std::move(filter);
  }
  // What ends the program once a server of a plain user has given its UPS up to the system's
  // service (SystemServiceWatchRefusal, given as `why`): called once, from a timer thread under
  // the server lock; it must only note `why` and ask the program's main thread to Stop. Null: the
  // server logs why and runs on.
  void SetUpsGivenUpHandler(std::function<void(const std::string& why)> handler) {
    m_upsGivenUp = std::move(handler);
  }
  // The system's service's server (SystemService.h): once it has read its settings and its driver
  // tables, it records itself and its UPS in `folder`, the runtime folder its manager gives it,
  // for as long as it runs; and it waits for a UPS port another process holds instead of ending:
  // it says once who holds it, then calls `pause` between tries, which returns false once the
  // server is to stop instead.
  void SetServiceRecord(std::string folder, std::function<bool()> pause) {
    m_serviceFolder = std::move(folder);
    m_portPause = std::move(pause);
  }

  CLogWindow& Log();
  // Shows the operator `text` with the style code `style`; returns the answer.
  std::int32_t ShowMessage(const std::string& text, std::int32_t style);

  // 1 when the server runs; 0 when it cannot run (a log line says why): Server.ini missing or
  // without its [Driver] section, a driver name that is empty or not a plain file name, no
  // driver tables (neither the driver file it names nor the driver configuration can be read: a
  // server that cannot tell what the UPS reports would watch nothing), or a UPS port that
  // another process (another server, of any installation) holds: one server per UPS, and it
  // never polls a port it does not hold.
  std::int32_t Start();
  // Why the last Start returned 0 (the line it logged); empty after a start that succeeded.
  const std::string& StartFailure() const { return m_startFailure; }

  // Writes "Gridwarden stopped" to the event log, tells the clients that the server exits
  // (notice 103), closes the client link and frees every connection once, ends the timers
  // (the action timers of the events included) and closes the serial port. Call without the
  // server lock; afterwards no timer callback and no request runs. A second call does nothing.
  // A stop that comes while an operating-system shutdown is under way (the system stops the
  // server as it goes down) first waits for that shutdown's outcome, and a UPS shutdown owed
  // behind it goes out to the UPS before the port closes.
  void Stop();

  CRecursiveLock& ServerLock() { return *m_timers.guard; }
  // The guard (the server lock) and clock every server timer is made with.
  const CTimerContext& Timers() const { return m_timers; }
  // A server timer: its callback runs under the server lock.
  std::unique_ptr<CThreadTimer> MakeTimer(std::int32_t interval, CThreadTimer::Callback callback,
                                          std::int32_t eventIndex = -1) const;

  // The client service; null before Start.
  CClientService* ClientService() { return m_service.get(); }
  // The status summary (reply and notice 301).
  StatusSummary& Summary() { return m_summary; }
  // The parts Start makes; null before Start.
  CLogFiles* LogFiles() { return m_logFiles.get(); }
  CPollCycle* PollCycle() { return m_poll.get(); }
  CShutdownCountdown* Countdown() { return m_countdown.get(); }
  CScheduler* Scheduler() { return m_scheduler.get(); }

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
  // The shutdown state the countdown, the events, the scheduler and request 600 share.
  std::int32_t UpsShutdownDelay = -1;   // delay of the pending UPS shutdown; -1: none pending
  std::int32_t ShutdownRequesters = 0;  // events and clients that asked for the shutdown
  // 1 while clients are served over TCP. Set from the socket check before Start; cleared when
  // the server falls back to the shared-memory link.
  std::int32_t TcpMode = 0;

  std::unique_ptr<CSerialPort> SerialPort;  // null before Start and after Stop

  std::unique_ptr<CThreadTimer> PollTimer;
  std::unique_ptr<CThreadTimer> DataLogTimer;   // null while data logging is off
  std::unique_ptr<CThreadTimer> ScheduleTimer;  // null while no scheduled action is due
  std::unique_ptr<CThreadTimer> ShutdownCountdownTimer;  // null while no countdown runs
  // A plain user's server: looks every few seconds whether the system's service has come for
  // its UPS. Null for root's servers, which keep their UPS.
  std::unique_ptr<CThreadTimer> ServiceWatchTimer;

 private:
  class CServiceHost;
  class CConfigurationHost;
  class CPollHostAdapter;
  bool ReadSettings();
  // Logs and keeps why the server cannot start; returns false.
  bool FailStart(const std::string& why);
  // False (after FailStart) when there are no driver tables to read.
  bool PrepareDriverFolders();
  void RemoveRewriteLeftovers();
  // False (after FailStart) when another process holds the port.
  bool OpenSerialPort();
  void CreateEngine();
  void CreateClientService();
  void OpenClientLink();
  void LoadTables();
  void ArmTimers();
  // The service watch's step: true once the UPS is given up to the system's service.
  bool GiveUpToSystemService();
  // Writes one entry of the server's own to the event log and its network copy.
  void WriteServerEvent(const std::string& text);
  // Ends every timer: taken out and disabled under the lock, then waited for without it.
  void EndTimers();
  // Closes the client link and frees the connections (without the server lock).
  void EndClientService();
  // Waits for the outcome of an operating-system shutdown under way (without the server lock).
  void AwaitOsShutdown();
  // With the timers ended: the UPS shutdown owed behind a shutdown the system took goes out now.
  void SendOwedUpsShutdown();
  // Ends the parts of the engine, the action timers and threads they own included (without
  // the server lock).
  void EndEngine();

  CTimerContext m_timers;
  CLogWindow* m_log = nullptr;
  CMessageDisplay* m_messages = nullptr;
  ServerStatusDisplay* m_statusDisplay = nullptr;
  std::shared_ptr<CModemLines> m_modemLines;
  ClientServiceSettings m_serviceSettings;
  std::string m_startFailure;
  std::function<std::optional<std::string>(const std::string& line)> m_refusalFilter;
  std::function<void(const std::string&)> m_upsGivenUp;
  std::string m_serviceFolder;
  std::function<bool()> m_portPause;
  std::unique_ptr<CServiceRecord> m_serviceRecord;

  // The window's status line, once the program has given one.
  class CStatusForwarder : public ServerStatusDisplay {
   public:
    explicit CStatusForwarder(CServer& server) : m_server(server) {}
    void PostStatus(const std::string& text, int communicationsLost) override;

   private:
    CServer& m_server;
  };

  CStatusForwarder m_statusForwarder{*this};
  StatusSummary m_summary{Status, &m_statusForwarder};
  std::unique_ptr<CServiceHost> m_serviceHost;
  std::unique_ptr<CConfigurationHost> m_configurationHost;
  std::unique_ptr<CPollHostAdapter> m_pollHost;
  std::shared_ptr<CCalendarClock> m_calendar;
  bool m_stopped = false;

  // The engine, in the order it is made (and ended in reverse).
  std::unique_ptr<CNetworkCopy> m_networkCopy;
  std::unique_ptr<CLogFiles> m_logFiles;
  std::unique_ptr<CLanBroadcaster> m_broadcaster;
  std::unique_ptr<CCommandFileRunner> m_commandFiles;
  std::unique_ptr<COsShutdown> m_osShutdown;
  std::unique_ptr<CShutdownCountdown> m_countdown;
  std::unique_ptr<CEventActions> m_events;
  std::unique_ptr<CScheduler> m_scheduler;
  std::unique_ptr<CDataLogger> m_dataLogger;
  std::unique_ptr<CVariableUpdate> m_variables;
  std::unique_ptr<CUpsLine> m_line;
  std::unique_ptr<CPollCycle> m_poll;

  // The request families behind the dispatcher, in the order they are asked.
  RequestHandlerChain m_requests;
  std::unique_ptr<StatusRequests> m_statusRequests;
  std::unique_ptr<LogTransferRequests> m_logTransferRequests;
  std::unique_ptr<UpsControlRequests> m_upsControlRequests;
  std::unique_ptr<VariableRequests> m_variableRequests;
  std::unique_ptr<EventRequests> m_eventRequests;
  std::unique_ptr<ScheduleRequests> m_scheduleRequests;
  std::unique_ptr<RecipientRequests> m_recipientRequests;
  std::unique_ptr<CClientService> m_service;
};
