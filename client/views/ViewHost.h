// What the client's views need of the application: the tables the replies fill, the alarm
// list, the link to the server, the current system (whose client.ini section holds the summary
// choices), the kind of link, the summary layout switch and the table of open dialogs, through
// which the reply dispatcher reaches a dialog. The client's application provides it; the views'
// tests record it.
//
// The host must outlive every view built on it. User-interface thread only.
#pragma once

#include <string>

class QWidget;

namespace gw {

class ClientTables;
class CAlarmList;
class OpenDialogTable;

class ViewHost {
 public:
  virtual ~ViewHost() = default;

  virtual ClientTables& Tables() = 0;
  virtual CAlarmList& Alarms() = 0;
  // Sends "<code>[,<fields>]" to the server.
  virtual void SendRequest(const std::string& request) = 0;
  // The name of the server system the client works with.
  virtual std::string CurrentSystemName() const = 0;
  // True on a TCP link, false on the local shared-memory link.
  virtual bool TcpMode() const = 0;
  // Switches the summary layout (1 vertical, 2 horizontal, 3 analog); the summary page that
  // asks may be destroyed before this returns.
  virtual void SetDisplayMode(int layout) = 0;
  // The application's open-dialog table.
  virtual OpenDialogTable& Dialogs() = 0;
  // The summary page's pop-up commands: the range dialog of meter `meter` and the thresholds
  // dialog of a meter (`kind` 0) or reading (`kind` 1), run modally over `owner`. False, doing
  // nothing, where the program has no such dialog.
  virtual bool OpenMinMaxDialog(int meter, QWidget* owner) {
    static_cast<void>(meter);
    static_cast<void>(owner);
    return false;
  }
  virtual bool OpenThresholdDialog(int kind, int index, QWidget* owner) {
    static_cast<void>(kind);
    static_cast<void>(index);
    static_cast<void>(owner);
    return false;
  }
  // The Event Summary's "Event Manager...": the event manager on event `event` (-1: none),
  // run modally over `owner`. False, doing nothing, where the program has no such dialog.
  virtual bool OpenEventManager(int event, QWidget* owner) {
    static_cast<void>(event);
    static_cast<void>(owner);
    return false;
  }
};

}  // namespace gw
