// Helpers of the window layer's tests: a window procedure that records what it receives and
// lets a test answer messages, and an event pump that waits for a condition.
#pragma once

#include "platform/gui/Dialog.h"
#include "platform/gui/Message.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include "QtTestApp.h"

#include <QApplication>
#include <QWidget>
#include <QThread>

#include <functional>
#include <string>
#include <vector>

namespace gw::test {

struct Received {
  Msg msg;
  MParam mp1;
  MParam mp2;
  Qt::HANDLE thread;
};

// Bound to a window through window word 0 (WM_INITDLG's creation parameters or WM_CREATE's
// control data). `handle` may answer a message itself (return true and set the result).
struct Recorder {
  std::vector<Received> log;
  std::function<bool(QWidget*, Msg, MParam, MParam, MResult&)> handle;

  int Count(Msg msg) const {
    int n = 0;
    for (const auto& r : log) n += r.msg == msg;
    return n;
  }
  const Received* Last(Msg msg) const {
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (it->msg == msg) return &*it;
    }
    return nullptr;
  }
  // WM_CONTROL notifications from control `id` with `code`.
  int Notifications(int id, int code) const {
    int n = 0;
    for (const auto& r : log) {
      n += r.msg == WM_CONTROL && Short1FromMp(r.mp1) == id && Short2FromMp(r.mp1) == code;
    }
    return n;
  }
};

inline MResult RecorderProc(QWidget* w, Msg msg, MParam mp1, MParam mp2, bool dialog) {
  auto* r = static_cast<Recorder*>(QueryWindowPtr(w, 0));
  if (!r && msg == WM_INITDLG) {
    r = PtrFromMp<Recorder>(mp2);
    SetWindowPtr(w, 0, r);
  }
  if (!r && msg == WM_CREATE) {
    r = PtrFromMp<Recorder>(mp1);
    SetWindowPtr(w, 0, r);
  }
  if (r) {
    r->log.push_back({msg, mp1, mp2, QThread::currentThreadId()});
    MResult result = 0;
    if (r->handle && r->handle(w, msg, mp1, mp2, result)) return result;
  }
  return dialog ? DefDialogProc(w, msg, mp1, mp2) : DefWindowProc(w, msg, mp1, mp2);
}

inline MResult RecordingDialogProc(QWidget* w, Msg msg, MParam mp1, MParam mp2) {
  return RecorderProc(w, msg, mp1, mp2, true);
}
inline MResult RecordingWindowProc(QWidget* w, Msg msg, MParam mp1, MParam mp2) {
  return RecorderProc(w, msg, mp1, mp2, false);
}

// Dialog 100 of the test resources, reporting to `recorder`, owned by `owner`.
inline QWidget* RecorderDialog(Recorder& recorder, QWidget* owner) {
  return LoadDialog(nullptr, owner, RecordingDialogProc, 100, &recorder);
}

// The test resources (platform/gui/tests/resources) as the program's own.
inline void UseTestResources() {
  EnsureQtApplication();
  static const bool loaded = [] {
    std::string error;
    return LoadProgramResources("guitest", &error);
  }();
  (void)loaded;
}

}  // namespace gw::test
