/*
 * Forwards the ViewHost calls to the application object when one exists. When it does not, each
 * call falls back to an empty or no-op answer. The alarm list and the host itself are
 * function-local statics. The dialog openers are callbacks the program sets; each opener returns
 * false while its callback is unset.
 */
#include "client/views/ClientViewHost.h"

#include "client/app/Application.h"
#include "client/views/AlarmList.h"

namespace gw {

ClientTables& ClientViewHost::Tables() {
  if (CApplication* app = CApplication::Instance()) return app->Tables();
  // One static is shared, so every caller without an application gets the same empty tables.
  static ClientTables none;
  return none;
}

CAlarmList& ClientViewHost::Alarms() { return AlarmList(); }

void ClientViewHost::SendRequest(const std::string& request) {
  // The result of SendRequest is discarded.
  if (CApplication* app = CApplication::Instance()) static_cast<void>(app->SendRequest(request));
}

std::string ClientViewHost::CurrentSystemName() const {
  CApplication* app = CApplication::Instance();
  return app ? app->SystemName() : std::string();
}

bool ClientViewHost::TcpMode() const {
  CApplication* app = CApplication::Instance();
  return app && app->m_bTcpMode;
}

void ClientViewHost::SetDisplayMode(int layout) {
  if (CApplication* app = CApplication::Instance()) app->SetDisplayMode(layout);
}

OpenDialogTable& ClientViewHost::Dialogs() {
  CApplication* app = CApplication::Instance();
  // The host's own table is used whenever there is no application object; it is separate from the
  // application's table.
  return app ? app->OpenDialogTable : m_ownDialogs;
}

bool ClientViewHost::OpenMinMaxDialog(int meter, QWidget* owner) {
  if (!m_openMinMax) return false;
  m_openMinMax(meter, owner);
  return true;
}

bool ClientViewHost::OpenThresholdDialog(int kind, int index, QWidget* owner) {
  if (!m_openThresholds) return false;
  m_openThresholds(kind, index, owner);
  return true;
}

bool ClientViewHost::OpenEventManager(int event, QWidget* owner) {
  if (!m_openEventManager) return false;
  m_openEventManager(event, owner);
  return true;
}

ClientViewHost& ClientViews() {
  static ClientViewHost host;
  return host;
}

}  // namespace gw
