// The contact-closure path of the server through the real serial port, on a manual clock: a
// cable on a USB adapter that a test plugs and unplugs, the shipped contact-closure drivers, the
// port opened on the cable's name as the server's start opens it, its line, the real poll cycle
// and the events of the power path (PowerRunSupport.h). Header-only.
#pragma once

#include "PowerRunSupport.h"
#include "SerialTestSupport.h"
#include "server/engine/ModemLines.h"
#include "server/engine/SerialPort.h"
#include "server/engine/UpsLine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace gw::test {

// A contact-closure cable on a USB adapter, behind a stable name (as a udev link names one): a
// pseudo-terminal, and the UPS's two contacts on its modem inputs. Unplugged, the device and its
// name go; the inputs of a device that has gone cannot be read, also through a descriptor that is
// still open on it, and one plugged in again is another device.
class ContactCable : public CModemLines {
 public:
  explicit ContactCable(std::string path) : m_path(std::move(path)) {}

  const std::string& Path() const { return m_path; }
  void Plug() {
    m_device = std::make_unique<PseudoTerminal>();
    std::filesystem::create_symlink(m_device->Path(), m_path);
    struct stat info {};
    ASSERT_EQ(::stat(m_device->Path().c_str(), &info), 0);
    m_number = info.st_rdev;
  }
  void Unplug() {
    std::filesystem::remove(m_path);
    m_device.reset();
    m_number = 0;
  }
  // The inputs as the UPS drives them now.
  void SetInputs(int lines) { m_inputs = lines; }

  int Get(int fd, int& lines) override {
    if (!Reaches(fd)) return EIO;
    lines = m_inputs;
    return 0;
  }
  int Raise(int fd, int) override { return Reaches(fd) ? 0 : EIO; }
  int Lower(int fd, int) override { return Reaches(fd) ? 0 : EIO; }

 private:
  bool Reaches(int fd) const {
    struct stat info {};
    return m_device && ::fstat(fd, &info) == 0 && info.st_rdev == m_number;
  }

  std::string m_path;
  std::unique_ptr<PseudoTerminal> m_device;
  dev_t m_number = 0;
  int m_inputs = 0;
};

}  // namespace gw::test

namespace contactrun {

struct ContactDriver {
  const char* stem;
  int mode;
  bool ctsOnBattery;  // the CTS state that means "on battery"
  bool dcdLow;        // the DCD state that means "battery low"
};
inline constexpr ContactDriver kDrivers[] = {{"ccnono", UPS_MODE_NONO, false, false},
                                             {"ccnonc", UPS_MODE_NONC, false, true},
                                             {"ccncno", UPS_MODE_NCNO, true, false},
                                             {"ccncnc", UPS_MODE_NCNC, true, true}};

class ContactRun : public powerrun::PowerRun {
 protected:
  // The driver's tables, with no event asking for an action, and the port on the cable's name
  // as the server's start opens it (`plugged`: the cable is there at the start).
  void StartContacts(const ContactDriver& driver, bool plugged) {
    m_driver = driver;
    if (plugged) cable->Plug();
    {
      std::lock_guard guard(*lock);
      ASSERT_EQ(drivertest::LoadShippedDriver(driver.stem, variables), driver.mode);
      for (int i = 0; i < DriverTables.EventCount; ++i) DriverTables.Events[static_cast<std::size_t>(i)].ActionMask = "00000000";
    }
    CSerialOptions options;
    options.lowerRtsAtOnce = true;
    options.modemLines = cable;
    port = CSerialPort::Open(cable->Path(), 2400, 'N', 8, 1, 0, options);
    serial = std::make_unique<CSerialPortLine>(*port, [this](const std::string& text) { recorder.AppendLogText(text); });
    serial->SetClock([this] { return std::chrono::steady_clock::time_point(clock->Now()); });
    // The server's start said so already when the device was not there.
    if (!port->IsOpen()) serial->FailureReported();
    poll = std::make_unique<CPollCycle>(CPollParts{*lock, serial.get(), variables, events, recorder, host, status});
    poll->SetMode(driver.mode);
  }
  // The inputs as the UPS drives them for these states.
  void SetContacts(bool onBattery, bool batteryLow) {
    int lines = 0;
    if (onBattery == m_driver.ctsOnBattery) lines |= TIOCM_CTS;
    if (batteryLow == m_driver.dcdLow) lines |= TIOCM_CAR;
    cable->SetInputs(lines);
  }
  // One poll step, then the drivers' poll interval passes; a countdown tick that fell due has run.
  void PollOnce() {
    {
      std::lock_guard guard(*lock);
      CCommandSelection selection;
      poll->PollUps(selection);
    }
    clock->Advance(std::chrono::seconds(1));
    Settle();
    if (!shutdownAt && countdown.ShutdownBegun()) shutdownAt = Now();
  }
  // What the variable `name` shows.
  std::string Shown(const std::string& name) {
    std::lock_guard guard(*lock);
    return drivertest::Variable(name).NewValue;
  }

  std::shared_ptr<gw::test::ContactCable> cable = std::make_shared<gw::test::ContactCable>(dir.File("ttyUSB-UPS"));
  std::unique_ptr<CSerialPort> port;
  std::unique_ptr<CSerialPortLine> serial;

 private:
  ContactDriver m_driver{};
};

}  // namespace contactrun
