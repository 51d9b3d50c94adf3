#include "Server.h"

#include "platform/Paths.h"
#include "server/model/DriverLoad.h"
#include "server/model/DriverRefresh.h"
#include "server/model/ServerSettings.h"
#include "server/model/UpsSection.h"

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

CServer::CServer(std::shared_ptr<CTimerClock> clock)
    : m_timers{std::make_shared<CRecursiveLock>(), clock ? std::move(clock) : SteadyTimerClock()} {}

CServer::~CServer() {
  EndTimers();
  std::lock_guard lock(ServerLock());
  SerialPort.reset();
}

void CServer::SetLog(CLogWindow* log) { m_log = log; }

CLogWindow& CServer::Log() { return m_log != nullptr ? *m_log : g_discardingLog; }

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
  {
    // From here on requests may arrive; they wait until the tables are whole.
    std::lock_guard lock(ServerLock());
    LoadTables();
  }
  ArmTimers();
  return 1;
}

bool CServer::ReadSettings() {
  const std::string file = SERVER_SETTINGS_FILE;
  if (ReadDriverSettings(file, Model.DriverFile) != 1) {
    struct stat info;
    const bool exists = ::stat(gw::ResolvePath(file).c_str(), &info) == 0;
    Log().AppendLogText("Gridwarden Server cannot start: " +
                        (exists ? file + " in " + WorkingDirectory() + " has no [Driver] section."
                                : "there is no readable " + file + " in " + WorkingDirectory() + "."));
    return false;
  }
  // An empty or composite name would put the driver's folders outside the working directory
  // (an empty one into the file system's root).
  if (!IsPlainDriverName(Model.DriverFile)) {
    Log().AppendLogText("Gridwarden Server cannot start: DriverFile \"" + Model.DriverFile +
                        "\" in the [Driver] section of " + file + " is not a plain file name.");
    return false;
  }
  ReadApplicationSettings(file, ListeningPort, SystemID);
  ReadLoggingSettings(file, LogSettings.NetworkServerName, LogSettings.DataLogEnabled,
                      LogSettings.DataInterval, LogSettings.DataArchivePeriod,
                      LogSettings.EventArchivePeriod);
  ReadModemSettings(file, ModemSettings.Port, ModemSettings.Baud, ModemSettings.Parity,
                    ModemSettings.DataBits, ModemSettings.StopBits, ModemSettings.InitString,
                    ModemSettings.DialPrefix);
  ReadCommunicationsSettings(file, PortName, BaudRate, PollInterval, Delay);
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
  EndTimers();
  std::lock_guard lock(ServerLock());
  SerialPort.reset();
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
