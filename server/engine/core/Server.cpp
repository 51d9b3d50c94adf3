#include "Server.h"

#include "platform/Paths.h"
#include "server/model/DriverLoad.h"
#include "server/model/DriverRefresh.h"
#include "server/model/ServerSettings.h"
#include "server/model/UpsSection.h"
#include "server/service/ClientService.h"
#include "server/service/ClientServiceHost.h"
#include "server/service/handlers/DriverConfigurationHost.h"
#include "server/service/handlers/EventRequests.h"
#include "server/service/handlers/LogFolders.h"
#include "server/service/handlers/LogTransferRequests.h"
#include "server/service/handlers/RecipientRequests.h"
#include "server/service/handlers/StatusRequests.h"
#include "server/service/handlers/VariableRequests.h"

#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace {

// The log of a server that was given none.
class CDiscardingLog : public CLogWindow {
 public:
  std::int32_t AppendLogText(const std::string&) override { return 1; }
};

CDiscardingLog g_discardingLog;

std::string WorkingDirectory() {
  std::error_code error;
  const auto path = std::filesystem::current_path(error);
  return error ? std::string(".") : path.string();
}

}  // namespace

// What the client service needs of the server.
class CServer::CServiceHost : public ClientServiceHost {
 public:
  explicit CServiceHost(CServer& server) : m_server(server) {}
  void LockServer() override { m_server.ServerLock().lock(); }
  void UnlockServer() override { m_server.ServerLock().unlock(); }
  int ServerMode() override { return m_server.Mode; }
  void LogLine(const std::string& text) override { m_server.Log().AppendLogText(text); }
  void ShowMessage(const std::string& text, int style) override { m_server.ShowMessage(text, style); }
  void OnSharedMemoryMode() override { m_server.TcpMode = 0; }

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

void CServer::CNoticeForwarder::NotifyClients(const std::string& text, int code, int key) {
  std::lock_guard lock(m_server.ServerLock());
  if (m_server.m_service) m_server.m_service->NotifyClients(text, code, key);
}

void CServer::CStatusForwarder::PostStatus(const std::string& text, int communicationsLost) {
  if (m_server.m_statusDisplay != nullptr) m_server.m_statusDisplay->PostStatus(text, communicationsLost);
}

CServer::CServer(std::shared_ptr<CTimerClock> clock)
    : m_timers{std::make_shared<CRecursiveLock>(), clock ? std::move(clock) : SteadyTimerClock()},
      m_serviceHost(std::make_unique<CServiceHost>(*this)),
      m_configurationHost(std::make_unique<CConfigurationHost>(*this)) {}

CServer::~CServer() {
  EndClientService();
  EndTimers();
  std::lock_guard lock(ServerLock());
  SerialPort.reset();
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
  PrepareDriverFolders();

  Status.CommunicationsLost = 0;
  Status.PowerSource = "0";
  Status.Battery = "0";
  Status.ShutdownSecondsLeft = -1;
  UpsShutdownDelay = -1;
  ShutdownRequesters = 0;

  OpenSerialPort();
  CreateClientService();
  {
    // From the opening of the client link on, requests wait until the tables are whole.
    std::lock_guard lock(ServerLock());
    OpenClientLink();
    LoadTables();
  }
  ArmTimers();
  return 1;
}

bool CServer::FailStart(const std::string& why) {
  m_startFailure = "Gridwarden Server cannot start: " + why;
  Log().AppendLogText(m_startFailure);
  return false;
}

bool CServer::ReadSettings() {
  m_startFailure.clear();
  const std::string file = SERVER_SETTINGS_FILE;
  if (ReadDriverSettings(file, Model.DriverFile) != 1) {
    struct stat info;
    const bool exists = ::stat(gw::ResolvePath(file).c_str(), &info) == 0;
    return FailStart(exists ? file + " in " + WorkingDirectory() + " has no [Driver] section."
                            : "there is no readable " + file + " in " + WorkingDirectory() + ".");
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

void CServer::PrepareDriverFolders() {
  const std::string& stem = Model.DriverFile;
  ConfigurationPath = stem + "/" + stem + ".DRC";
  // Creates the driver's folder, and copies the driver file over the configuration when the
  // configuration is missing or older; failures leave what exists.
  RefreshDriverConfiguration(stem);
  for (const char* folder : {"/Data", "/Event"}) {
    ::mkdir(gw::ResolvePath(stem + folder).c_str(), 0755);
  }
  int mode = 0;
  ReadUpsSection(gw::ResolvePath(ConfigurationPath), Model.Manufacturer, Model.Model,
                 Model.Version, Model.Date, mode);
  Mode = mode;
}

void CServer::OpenSerialPort() {
  // Always no parity, 8 data bits and 1 stop bit, whatever the driver file says. In a
  // contact-closure mode RTS is the UPS's switch-off signal: it is dropped at once.
  CSerialOptions options;
  options.lowerRtsAtOnce = Mode != 0;
  options.modemLines = m_modemLines;
  auto port = CSerialPort::Open(PortName, BaudRate, 'N', 8, 1, Delay, options);
  if (!port->IsOpen()) {
    // The server runs on: every poll fails and the UPS shows as not answering.
    Log().AppendLogText("Cannot open the serial port " + PortName + " (" + port->DevicePath() +
                        ").");
  }
  std::lock_guard lock(ServerLock());
  SerialPort = std::move(port);
}

void CServer::CreateClientService() {
  m_service = std::make_unique<CClientService>(*m_serviceHost, m_serviceSettings);
  m_statusRequests = std::make_unique<StatusRequests>(StatusRequests::Parts{
      *m_serviceHost, *m_service, m_summary, LogSettings, Model, SERVER_SETTINGS_FILE,
      ConfigurationPath});
  m_logTransferRequests = std::make_unique<LogTransferRequests>(
      *m_serviceHost, LogFolders::ForDriver("", Model.DriverFile), LogTransferRequests::Settings{});
  m_variableRequests = std::make_unique<VariableRequests>(*m_configurationHost, m_notifier);
  m_eventRequests = std::make_unique<EventRequests>(*m_configurationHost, m_notifier);
  m_recipientRequests = std::make_unique<RecipientRequests>(*m_serviceHost);
  m_requests.Add(*m_statusRequests);
  m_requests.Add(*m_logTransferRequests);
  m_requests.Add(*m_variableRequests);
  m_requests.Add(*m_eventRequests);
  m_requests.Add(*m_recipientRequests);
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
  // Init, control, configuration and data commands, user controls, variables, events; the
  // control commands' formulas resolved once more; the scheduled actions.
  LoadDriverTables(gw::ResolvePath(ConfigurationPath));
}

void CServer::ArmTimers() {
  std::lock_guard lock(ServerLock());
  if (LogSettings.DataLogEnabled == 1 && LogSettings.DataInterval < 15) {
    LogSettings.DataInterval = 15;
  }
}

void CServer::Stop() {
  {
    std::lock_guard lock(ServerLock());
    m_notifier.NotifyClients("Server exit", 103, CLIENT_CLASS_ALL);
  }
  EndClientService();
  EndTimers();
  std::lock_guard lock(ServerLock());
  SerialPort.reset();
}

void CServer::EndClientService() {
  // The service waits for its threads, which take the server lock: never call with it held.
  if (m_service) m_service->Stop();
}

void CServer::EndTimers() {
  std::vector<std::unique_ptr<CThreadTimer>> ending;
  {
    std::lock_guard lock(ServerLock());
    for (auto* timer : {&PollTimer, &DataLogTimer, &ScheduleTimer, &ShutdownCountdownTimer}) {
      if (*timer) {
        (*timer)->Disable();
        ending.push_back(std::move(*timer));
      }
    }
  }
  // Destroyed without the lock, so each waits for its thread to have left.
  ending.clear();
}
