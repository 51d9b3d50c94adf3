#include "Server.h"
#include "SystemService.h"
#include "common/ProtocolCodes.h"

#include "platform/LockHolder.h"
#include "platform/Paths.h"
#include "platform/TemporaryLeftovers.h"
#include "server/engine/CalendarClock.h"
#include "server/engine/CommandFiles.h"
#include "server/engine/DataLog.h"
#include "server/engine/EventActions.h"
#include "server/engine/EventSettings.h"
#include "server/engine/InstallLayout.h"
#include "server/engine/LanBroadcast.h"
#include "server/engine/LogFiles.h"
#include "server/engine/NetworkCopy.h"
#include "server/engine/OsShutdown.h"
#include "server/engine/PollCycle.h"
#include "server/engine/PollHost.h"
#include "server/engine/ProcessInfo.h"
#include "server/engine/Scheduler.h"
#include "server/engine/ShutdownCountdown.h"
#include "server/engine/TimerInterval.h"
#include "server/engine/UpsLine.h"
#include "server/engine/VariableUpdate.h"
#include "server/model/DriverLoad.h"
#include "server/model/DriverRefresh.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ServerSettings.h"
#include "common/TranslateText.h"
#include "server/model/UpsSection.h"
#include "server/service/ClientService.h"
#include "server/service/ClientServiceHost.h"
#include "server/service/handlers/DriverConfigurationHost.h"
#include "server/service/handlers/EventRequests.h"
#include "server/service/handlers/LogFolders.h"
#include "server/service/handlers/LogTransferRequests.h"
#include "server/service/handlers/RecipientRequests.h"
#include "server/service/handlers/ScheduleRequests.h"
#include "server/service/handlers/StatusRequests.h"
#include "server/service/handlers/UpsControlRequests.h"
#include "server/service/handlers/VariableRequests.h"

#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>
#include <vector>

namespace {

// The log of a server that was given none.
class CDiscardingLog : public CLogWindow {
 public:
  std::int32_t AppendLogText(const std::string&) override { return 1; }
};

CDiscardingLog g_discardingLog;

// The category, value and colour of the server's own event-log entries.
constexpr std::int32_t kServerEventCategory = 0;
constexpr float kServerEventValue = 1.0f;
constexpr std::int32_t kServerEventColour = 5;

std::string WorkingDirectory() {
  std::error_code error;
  const auto path = std::filesystem::current_path(error);
  return error ? std::string(".") : path.string();
}

}  // namespace

std::string MissingSettingsReason() {
  const std::string file = SERVER_SETTINGS_FILE;
  if (::access(gw::ResolvePath(file).c_str(), R_OK) == 0) return {};
  return "there is no readable " + file + " in " + WorkingDirectory() + ".";
}

// What the client service needs of the server.
class CServer::CServiceHost : public ClientServiceHost {
 public:
  explicit CServiceHost(CServer& server) : m_server(server) {}
  void LockServer() override { m_server.ServerLock().lock(); }
  void UnlockServer() override { m_server.ServerLock().unlock(); }
  int ServerMode() override { return m_server.Mode; }
  void LogLine(const std::string& text) override { m_server.Log().AppendLogText(text); }
  void ShowMessage(const std::string& text, int style) override { m_server.ShowMessage(text, style); }
  void OnSharedMemoryMode() override {
    std::lock_guard lock(m_server.ServerLock());
    m_server.TcpMode = 0;
  }

 private:
  CServer& m_server;
};

// What the variable, event and schedule requests need of the server.
class CServer::CConfigurationHost : public DriverConfigurationHost {
 public:
  explicit CConfigurationHost(CServer& server) : m_server(server) {}
  std::string DriverConfigurationPath() override { return m_server.ConfigurationPath; }
  void LogLine(const std::string& text) override { m_server.Log().AppendLogText(text); }

 private:
  CServer& m_server;
};

// What the poll cycle needs of the server.
class CServer::CPollHostAdapter : public CPollHost {
 public:
  explicit CPollHostAdapter(CServer& server) : m_server(server) {}
  bool TcpMode() const override { return m_server.TcpMode != 0; }
  void ServeLocalRequests() override {
    if (m_server.m_service) m_server.m_service->TakeLocalRequests();
  }
  std::string BuildStatusSummary() override { return m_server.m_summary.BuildStatusSummary(); }
  void WriteDataRecord() override {
    if (m_server.m_dataLogger) m_server.m_dataLogger->WriteDataRecord();
  }

 private:
  CServer& m_server;
};

void CServer::CStatusForwarder::PostStatus(const std::string& text, int communicationsLost) {
  if (m_server.m_statusDisplay != nullptr) m_server.m_statusDisplay->PostStatus(text, communicationsLost);
}

CServer::CServer(std::shared_ptr<CTimerClock> clock)
    : m_timers{std::make_shared<CRecursiveLock>(), clock ? std::move(clock) : SteadyTimerClock()},
      m_serviceHost(std::make_unique<CServiceHost>(*this)),
      m_configurationHost(std::make_unique<CConfigurationHost>(*this)),
      m_pollHost(std::make_unique<CPollHostAdapter>(*this)),
      m_calendar(std::make_shared<CSystemCalendarClock>()) {}

CServer::~CServer() {
  // The program's exit: everything ends quietly (no notice, no event-log entry).
  EndClientService();
  EndTimers();
  EndEngine();
  std::lock_guard lock(ServerLock());
  SerialPort.reset();
}

void CServer::SetCalendarClock(std::shared_ptr<CCalendarClock> calendar) {
  if (calendar) m_calendar = std::move(calendar);
}

CLogWindow& CServer::Log() { return m_log != nullptr ? *m_log : g_discardingLog; }

std::int32_t CServer::ShowMessage(const std::string& text, std::int32_t style) {
  if (m_messages != nullptr) return m_messages->DisplayMessage(text, style);
  CLoggedMessageDisplay logged(Log());
  return logged.DisplayMessage(text, style);
}

std::unique_ptr<CThreadTimer> CServer::MakeTimer(std::int32_t interval,
                                                 CThreadTimer::Callback callback,
                                                 std::int32_t eventIndex) const {
  return std::make_unique<CThreadTimer>(interval, std::move(callback), m_timers, eventIndex);
}

std::int32_t CServer::Start() {
  if (!ReadSettings()) return 0;
  if (!PrepareDriverFolders()) return 0;
  RemoveRewriteLeftovers();

  Status.CommunicationsLost = 0;
  // assign(count, char): GCC 12 warns falsely (-Wrestrict) on assigning a literal here.
  Status.PowerSource.assign(1, '0');
  Status.Battery.assign(1, '0');
  Status.ShutdownSecondsLeft = -1;
  UpsShutdownDelay = -1;
  ShutdownRequesters = 0;

  if (!OpenSerialPort()) return 0;
  // The client service comes first: the engine's notices go to it directly.
  m_service = std::make_unique<CClientService>(*m_serviceHost, m_serviceSettings);
  CreateEngine();
  CreateClientService();
  {
    // From the opening of the client link on, requests wait until the tables are whole.
    std::lock_guard lock(ServerLock());
    OpenClientLink();
    LoadTables();
  }
  // The timers come last: no callback runs before the tables are read.
  ArmTimers();
  {
    std::lock_guard lock(ServerLock());
    WriteServerEvent(TranslateText("Gridwarden started", TRANSLATE_SERVER));
  }
  return 1;
}

bool CServer::FailStart(const std::string& why) {
  m_startFailure = kCannotStartPrefix + why;
  if (!m_refusalFilter) {
    Log().AppendLogText(m_startFailure);
  } else if (const auto said = m_refusalFilter(m_startFailure)) {
    Log().AppendLogText(*said);
  }
  return false;
}

bool CServer::ReadSettings() {
  m_startFailure.clear();
  const std::string file = SERVER_SETTINGS_FILE;
  const std::string tooLarge = SettingsFileSizeRefusal(gw::ResolvePath(file));
  if (!tooLarge.empty()) return FailStart(tooLarge);
  if (ReadDriverSettings(file, Model.DriverFile) != 1) {
    const std::string missing = MissingSettingsReason();
    return FailStart(missing.empty() ? file + " in " + WorkingDirectory() + " has no [Driver] section." : missing);
  }
  // An empty or composite name would put the driver's folders outside the working directory
  // (an empty one into the file system's root).
  if (!IsPlainDriverName(Model.DriverFile)) {
    return FailStart("DriverFile \"" + Model.DriverFile + "\" in the [Driver] section of " + file +
                     " is not a plain file name.");
  }
  ReadApplicationSettings(file, ListeningPort, SystemID);
  ReadLoggingSettings(file, LogSettings.NetworkServerName, LogSettings.DataLogEnabled,
                      LogSettings.DataInterval, LogSettings.DataArchivePeriod,
                      LogSettings.EventArchivePeriod);
  ReadModemSettings(file, ModemSettings.Port, ModemSettings.Baud, ModemSettings.Parity,
                    ModemSettings.DataBits, ModemSettings.StopBits, ModemSettings.InitString,
                    ModemSettings.DialPrefix);
  ReadCommunicationsSettings(file, PortName, BaudRate, PollInterval, Delay);
  ReadClientServiceSettings(file, m_serviceSettings);
  return true;
}

bool CServer::PrepareDriverFolders() {
  const std::string& stem = Model.DriverFile;
  ConfigurationPath = stem + "/" + stem + ".DRC";
  // Creates the driver's folder, and copies the driver file over the configuration when the
  // configuration is missing or older; failures leave what exists.
  const CDriverRefresh refresh = RefreshDriverConfiguration(stem);
  if (!refresh.keptAside.empty()) {
    Log().AppendLogText(refresh.refusal + " It is kept as " + refresh.keptAside +
                        "; a fresh copy of the driver file takes its place.");
  }
  // Refused unread: the server runs on without the tables, as with any unreadable driver file.
  for (const std::string& path : {DriverFilePath(stem), DriverConfigurationPath(stem)}) {
    const std::string tooLarge = SettingsFileSizeRefusal(path);
    if (!tooLarge.empty()) Log().AppendLogText(tooLarge);
  }
  // No tables: the server could not tell what the UPS reports, and would watch nothing.
  const std::string configuration = gw::ResolvePath(ConfigurationPath);
  if (::access(configuration.c_str(), R_OK) != 0 || !SettingsFileSizeRefusal(configuration).empty()) {
    const auto fullPath = [](const std::string& path) {
      std::error_code error;
      const auto absolute = std::filesystem::absolute(path, error);
      const auto plain = error ? std::filesystem::path(path) : std::filesystem::weakly_canonical(absolute, error);
      return (error ? absolute : plain).string();
    };
    const std::string driverFile = fullPath(gw::ResolvePath(DriverFilePath(stem)));
    const std::string configurationFile = fullPath(configuration);
    std::error_code error;
    std::filesystem::remove(gw::ResolvePath(stem), error);  // the folder the refresh made, when empty
    const bool there = ::access(driverFile.c_str(), F_OK) == 0;
    return FailStart("there are no driver tables for the UPS: the driver file " + driverFile + " that DriverFile=" +
                     stem + " in " + SERVER_SETTINGS_FILE + " names " + (there ? "cannot be read" : "is not there") +
                     ", and there is no driver configuration " + configurationFile + " to read instead.");
  }
  for (const char* folder : {"/Data", "/Event"}) {
    ::mkdir(gw::ResolvePath(stem + folder).c_str(), 0755);
  }
  int mode = 0;
  // A configuration without [UPS] leaves the model's texts empty and the mode 0 (smart).
  static_cast<void>(ReadUpsSection(gw::ResolvePath(ConfigurationPath), Model.Manufacturer, Model.Model,
                                   Model.Version, Model.Date, mode));
  Mode = mode;
  return true;
}

void CServer::RemoveRewriteLeftovers() {
  // A rewrite killed before its rename leaves its temporary file; no rewrite of this run has
  // begun yet, and the single-copy lock keeps other servers away.
  int removed = 0;
  for (const std::string& file : {std::string(SERVER_SETTINGS_FILE), ConfigurationPath}) {
    removed += gw::RemoveLeftoverTemporaries(gw::ResolvePath(file));
  }
  if (removed > 0) {
    Log().AppendLogText("Removed " + std::to_string(removed) + " temporary file(s) left by an interrupted rewrite.");
  }
}

bool CServer::OpenSerialPort() {
  // Always no parity, 8 data bits and 1 stop bit, whatever the driver file says. In a
  // contact-closure mode RTS is the UPS's switch-off signal: it is dropped at once.
  CSerialOptions options;
  options.lowerRtsAtOnce = Mode != 0;
  options.modemLines = m_modemLines;
  if (!options.modemLines) {
    options.modemLines = TestModemLinesFromEnvironment();
    // Said out loud, so a test setting that leaked into a real start cannot go unnoticed.
    if (options.modemLines) {
      Log().AppendLogText(std::string("Test setting ") + kTestModemLinesVariable +
                          ": the modem lines of a pseudo-terminal are read from a file.");
    }
  }
  // Before the open: a plain user's server never holds the UPS of the system's service, even
  // for a moment, nor takes it first when its device appears.
  if (const std::string refusal =
          SystemServiceWatchRefusal(RunningSystemService(), SerialDevicePath(PortName), ::geteuid());
      !refusal.empty()) {
    return FailStart(refusal);
  }
  if (!m_serviceFolder.empty()) {
    // Before the open too: a user's server that holds the port sees this server wait for it.
    auto record = std::make_unique<CServiceRecord>();
    if (const std::string failed = record->Publish(m_serviceFolder, SerialDevicePath(PortName)); !failed.empty()) {
      Log().AppendLogText("The service's server cannot record that it watches the UPS on " + SerialDevicePath(PortName) +
                          ": " + failed + "; a plain user's server that holds this UPS keeps it.");
    }
    std::lock_guard lock(ServerLock());
    m_serviceRecord = std::move(record);
  }
  auto port = CSerialPort::Open(PortName, BaudRate, 'N', 8, 1, Delay, options);
  const auto heldBy = [this, &port] {
    const std::string holder = gw::HolderDescription(port->HolderPid());
    return "the UPS port " + PortName + " (" + port->DevicePath() + ") is held by " +
           (holder.empty() ? std::string("another program.") : holder);
  };
  if (port->HeldByAnother() && m_portPause) {
    Log().AppendLogText(heldBy() + " This server waits for the port and watches the UPS as soon as it is free.");
    while (port->HeldByAnother()) {
      if (!m_portPause()) return FailStart("it was asked to stop while it waited for the UPS port " + PortName + ".");
      port = CSerialPort::Open(PortName, BaudRate, 'N', 8, 1, Delay, options);
    }
  }
  if (port->HeldByAnother()) return FailStart(heldBy() + " Only one server may watch a UPS.");
  if (!port->IsOpen()) {
    // The server runs on: every poll fails and the UPS shows as not answering.
    Log().AppendLogText("Cannot open the serial port " + PortName + " (" + port->DevicePath() +
                        "); the server keeps trying, and opens it as soon as it can.");
  }
  std::lock_guard lock(ServerLock());
  SerialPort = std::move(port);
  return true;
}

void CServer::CreateEngine() {
  CEventActionSettings settings;
  ReadEventActionSettings(SERVER_SETTINGS_FILE, settings);
  CLogWindow* log = &Log();

  m_networkCopy = std::make_unique<CNetworkCopy>(settings.networkRoot,
                                                 NetworkAlertDirectory(InstallDirectory()), log);
  m_logFiles = std::make_unique<CLogFiles>("", Model.DriverFile, LogSettings, m_calendar, log,
                                           m_networkCopy.get());
  m_broadcaster = std::make_unique<CLanBroadcaster>([this] { return TcpMode != 0; }, log);
  m_commandFiles = std::make_unique<CCommandFileRunner>(settings.commandFolder, log);

  COsShutdownSteps steps;
  if (Mode != 0) {
    // The contact-closure UPS's off signal. The shutdown thread runs without the server lock;
    // the lock is taken only to reach the port safely.
    steps.raiseRts = [this] {
      std::lock_guard lock(ServerLock());
      if (SerialPort) SerialPort->SetRts(1);
    };
  }
  steps.logProcesses = [log](const char* fileName) { return LogProcessInfo(fileName, log); };
  // From the shutdown thread: the countdown hears it under the lock (gone once the engine ends).
  steps.machineStaysUp = [this](const std::string& why) {
    std::lock_guard lock(ServerLock());
    if (m_countdown) m_countdown->OnMachineStaysUp(why);
  };
  steps.machineGoingDown = [this] {
    std::lock_guard lock(ServerLock());
    if (m_countdown) m_countdown->OnMachineGoingDown();
  };
  m_osShutdown = std::make_unique<COsShutdown>(std::move(steps), log);

  m_countdown = std::make_unique<CShutdownCountdown>(CShutdownCountdownParts{
      m_timers,
      CShutdownState{ShutdownRequesters, Status.ShutdownSecondsLeft, UpsShutdownDelay, ShutdownCountdownTimer},
      *m_service, [this] { return m_summary.BuildStatusSummary(); }, *m_broadcaster, *m_logFiles,
      *m_osShutdown});
  m_events = std::make_unique<CEventActions>(CEventActionParts{m_timers, *m_service, *m_logFiles, *m_broadcaster,
                                                               *m_countdown, *m_commandFiles});
  m_scheduler = std::make_unique<CScheduler>(CSchedulerParts{m_timers, ScheduleTimer, m_calendar,
                                                             ConfigurationPath, *m_service, *m_logFiles,
                                                             *m_countdown});
  m_dataLogger = std::make_unique<CDataLogger>(LogSettings, *m_logFiles);
  m_variables = std::make_unique<CVariableUpdate>(Status, *m_service, *m_logFiles);
  auto line = std::make_unique<CSerialPortLine>(*SerialPort, [log](const std::string& text) { log->AppendLogText(text); });
  // Its start said so already: a server waiting for its device says it once.
  if (!SerialPort->IsOpen()) line->FailureReported();
  m_line = std::move(line);
  m_poll = std::make_unique<CPollCycle>(
      CPollParts{ServerLock(), m_line.get(), *m_variables, *m_events, *m_service, *m_pollHost, Status});
  m_poll->SetMode(Mode);
  m_poll->SetPollInterval(PollInterval);
  m_poll->SetClock(m_timers.clock);
  m_poll->SetControlOutcomes(m_countdown.get());
}

void CServer::CreateClientService() {
  m_statusRequests = std::make_unique<StatusRequests>(StatusRequests::Parts{
      *m_serviceHost, *m_service, m_summary, LogSettings, Model, SystemID, SERVER_SETTINGS_FILE,
      ConfigurationPath});
  m_logTransferRequests = std::make_unique<LogTransferRequests>(
      *m_serviceHost, LogFolders::ForDriver("", Model.DriverFile), LogTransferRequests::Settings{});
  m_upsControlRequests = std::make_unique<UpsControlRequests>(
      UpsControlRequests::Parts{*m_serviceHost, *m_service, *m_countdown, *m_logFiles});
  m_variableRequests = std::make_unique<VariableRequests>(*m_configurationHost, *m_service);
  m_eventRequests = std::make_unique<EventRequests>(*m_configurationHost, *m_service);
  m_scheduleRequests = std::make_unique<ScheduleRequests>(*m_configurationHost, *m_service, *m_scheduler);
  m_recipientRequests = std::make_unique<RecipientRequests>(*m_serviceHost);
  m_requests.Add(*m_statusRequests);
  m_requests.Add(*m_logTransferRequests);
  m_requests.Add(*m_upsControlRequests);
  m_requests.Add(*m_variableRequests);
  m_requests.Add(*m_eventRequests);
  m_requests.Add(*m_scheduleRequests);
  m_requests.Add(*m_recipientRequests);
  m_requests.SetServerLock(&ServerLock());
  m_service->SetRequestHandler(&m_requests);
}

void CServer::OpenClientLink() {
  if (TcpMode != 0) {
    m_service->OpenTcpLink(ListeningPort);  // falls back to shared memory by itself
  } else {
    m_service->UseSharedMemory();
  }
  TcpMode = m_service->TcpMode() ? 1 : 0;
}

void CServer::LoadTables() {
  // Init, control, configuration and data commands, user controls, variables (each given its
  // default value through the variable update, then, where the UPS gives the value, "NA" until
  // it has), events; the control commands' formulas
  // resolved once more; the scheduled actions.
  LoadDriverTables(gw::ResolvePath(ConfigurationPath),
                   [this](int index, const std::string& rawValue) { m_variables->UpdateVariable(index, rawValue); });
  // What the UPS reports is not known before it has answered: no default is served as a reading.
  m_variables->MarkUpsReadingsUnread(Mode >= UPS_MODE_NONO && Mode <= UPS_MODE_NCNC);
}

void CServer::ArmTimers() {
  std::lock_guard lock(ServerLock());
  // The schedule: expired one-time actions go, the timer waits for the next due time.
  m_scheduler->RestartScheduler();
  PollTimer = MakeTimer(PollInterval, [this](CThreadTimer& timer) {
    GW_EXPECT_SERVER_LOCK(&ServerLock());
    return m_poll->OnPollTimer(timer);
  });
  if (::geteuid() != 0) {
    // A few file reads every few seconds; the service's manager tries again every RestartSec.
    // The machine's own time, whatever clock the rest of the server runs on.
    constexpr std::int32_t kServiceWatchInterval = 5000;
    ServiceWatchTimer = std::make_unique<CThreadTimer>(
        kServiceWatchInterval,
        [this](CThreadTimer&) {
          GW_EXPECT_SERVER_LOCK(&ServerLock());
          return GiveUpToSystemService() ? 1 : 0;
        },
        CTimerContext{m_timers.guard, SteadyTimerClock()});
  }
  if (LogSettings.DataLogEnabled == 1) {
    if (LogSettings.DataInterval < MIN_DATA_INTERVAL) LogSettings.DataInterval = MIN_DATA_INTERVAL;
    // An interval far beyond a month is clamped rather than overflowing the milliseconds.
    DataLogTimer = MakeTimer(SecondsToTimerInterval(LogSettings.DataInterval),
                             [this](CThreadTimer& timer) {
                               GW_EXPECT_SERVER_LOCK(&ServerLock());
                               return m_dataLogger->OnDataLogTimer(timer);
                             });
  }
}

bool CServer::GiveUpToSystemService() {
  const std::string why =
      SystemServiceWatchRefusal(RunningSystemService(), SerialDevicePath(PortName), ::geteuid());
  if (why.empty()) return false;
  // Whatever the power does now: this server's countdown could not shut the machine down, and
  // the service's server, which waits for the port, takes it and acts on what the UPS shows then.
  Log().AppendLogText("Gridwarden Server stops: " + why);
  if (m_upsGivenUp) m_upsGivenUp(why);
  return true;
}

void CServer::WriteServerEvent(const std::string& text) {
  if (m_logFiles) m_logFiles->WriteEventAndNetworkCopy(text, kServerEventCategory, kServerEventValue, kServerEventColour);
}

void CServer::Stop() {
  {
    std::lock_guard lock(ServerLock());
    if (m_stopped) return;
    m_stopped = true;
    // A shutdown under way whose command gives no answer learns of the stop at once.
    if (m_osShutdown) m_osShutdown->ServerStops();
    // Nothing a client asks for is changed after the stop is in the event log.
    if (m_service) m_service->Dispatcher().RefuseChanges();
    WriteServerEvent(TranslateText("Gridwarden stopped", TRANSLATE_SERVER));
    if (m_service) m_service->NotifyClients("Server exit", gw::protocol::kLeave, CLIENT_CLASS_ALL);
  }
  EndClientService();
  AwaitOsShutdown();
  EndTimers();
  SendOwedUpsShutdown();
  EndEngine();
  std::lock_guard lock(ServerLock());
  SerialPort.reset();
  m_serviceRecord.reset();
}

void CServer::AwaitOsShutdown() {
  // The system stops the server as it goes down, possibly before the shutdown program has said
  // that it took the shutdown; the poll timer goes on meanwhile, and may send the UPS's shutdown.
  COsShutdown* osShutdown = nullptr;
  {
    std::lock_guard lock(ServerLock());
    osShutdown = m_osShutdown.get();  // ended only by EndEngine, after this
  }
  if (osShutdown) osShutdown->WaitFinished();
}

void CServer::SendOwedUpsShutdown() {
  // A few steps: the shutdown control, and the status reading a unit that had gone needs first.
  constexpr int kWayOutSteps = 12;
  std::lock_guard lock(ServerLock());
  if (!m_poll || !m_countdown || !m_countdown->UpsShutdownOwed()) return;
  if (!m_poll->StepWhile([this] { return m_countdown->UpsShutdownOwed(); }, kWayOutSteps)) {
    Log().AppendLogText("The UPS shutdown could not be sent before the server stopped.");
  }
}

void CServer::EndClientService() {
  // The service and the log-file transfers wait for their threads, which take the server lock:
  // never call with it held. Transfers still waiting for their clients end at once.
  if (m_logTransferRequests) m_logTransferRequests->StopTransfers();
  if (m_service) m_service->Stop();
}

void CServer::EndTimers() {
  std::vector<std::unique_ptr<CThreadTimer>> ending;
  {
    std::lock_guard lock(ServerLock());
    for (auto* timer : {&PollTimer, &DataLogTimer, &ScheduleTimer, &ShutdownCountdownTimer, &ServiceWatchTimer}) {
      if (*timer) {
        (*timer)->Disable();
        ending.push_back(std::move(*timer));
      }
    }
  }
  // Destroyed without the lock, so each waits for its thread to have left.
  ending.clear();
}

void CServer::EndEngine() {
  // The request families refer to the countdown, the scheduler and the logs: the client
  // service has stopped before this, so no request reaches them any more. Each part is taken
  // out under the lock and ended without it, since its timers and threads may wait for it.
  std::unique_ptr<CPollCycle> poll;
  std::unique_ptr<CUpsLine> line;
  std::unique_ptr<CScheduler> scheduler;
  std::unique_ptr<CEventActions> events;
  std::unique_ptr<CShutdownCountdown> countdown;
  std::unique_ptr<COsShutdown> osShutdown;
  std::unique_ptr<CCommandFileRunner> commandFiles;
  std::unique_ptr<CNetworkCopy> networkCopy;
  {
    std::lock_guard lock(ServerLock());
    poll = std::move(m_poll);
    line = std::move(m_line);
    scheduler = std::move(m_scheduler);
    events = std::move(m_events);
    countdown = std::move(m_countdown);
    osShutdown = std::move(m_osShutdown);
    commandFiles = std::move(m_commandFiles);
  }
  poll.reset();
  scheduler.reset();  // the schedule timer
  events.reset();     // the action timers
  countdown.reset();
  osShutdown.reset();    // waits for a shutdown thread that has begun
  commandFiles.reset();  // waits for the command files still running
  {
    std::lock_guard lock(ServerLock());
    networkCopy = std::move(m_networkCopy);
    // The log files stay: they are needed no more, but keep the references of others valid.
  }
  networkCopy.reset();  // the copy's writer thread
}
