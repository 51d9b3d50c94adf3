// Helpers of the custom controls' tests: a dialog built from a template text that records the
// notifications of its controls, can be shown so that the pointer moves over it through the
// window system, and pictures saved under the build folder.
#pragma once

#include "platform/gui/Dialog.h"
#include "platform/gui/Message.h"
#include "platform/gui/Resources.h"
#include "platform/gui/ResourceScript.h"
#include "platform/gui/Window.h"

#include "QtTestApp.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gw::test {

class TemplateDialog {
 public:
  // Loads dialog `dialogId` of the resource script `script`.
  TemplateDialog(const std::string& script, int dialogId) {
    ResourceScript parsed;
    std::string error;
    EXPECT_TRUE(ParseResourceScript(script, "test.gwr", parsed, error)) << error;
    m_resources = ResourceSet::FromScript(std::move(parsed));
    m_window = LoadDialog(nullptr, nullptr, &DialogProc, dialogId, this, m_resources.get());
    EXPECT_NE(m_window, nullptr);
  }
  ~TemplateDialog() { DestroyWindow(m_window); }
  TemplateDialog(const TemplateDialog&) = delete;
  TemplateDialog& operator=(const TemplateDialog&) = delete;

  QWidget* Window() const { return m_window; }
  QWidget* Control(int id) const { return WindowFromId(m_window, id); }

  // WM_CONTROL notifications received: (control id, code).
  std::vector<std::pair<int, int>> notifications;

  // Shows the dialog and waits until the window system has put it on the screen.
  void Show() {
    SetWindowPos(m_window, {}, SWP_SHOW | SWP_ACTIVATE);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
  }

  // Moves the pointer, through the window system, to point p of `over` (window coordinates,
  // origin bottom-left); the window under the pointer, or the one holding the capture, gets it.
  void MovePointer(const QWidget* over, Point p) {
    const QPoint global = over->mapToGlobal(QPoint(p.x, over->height() - 1 - p.y));
    QTest::mouseMove(m_window->windowHandle(), m_window->mapFromGlobal(global));
    QApplication::processEvents();
  }

 private:
  static MResult DialogProc(QWidget* w, Msg msg, MParam mp1, MParam mp2) {
    auto* self = static_cast<TemplateDialog*>(QueryWindowPtr(w, 0));
    if (msg == WM_INITDLG) {
      self = PtrFromMp<TemplateDialog>(mp2);
      SetWindowPtr(w, 0, self);
    }
    if (self && msg == WM_CONTROL) self->notifications.emplace_back(Short1FromMp(mp1), Short2FromMp(mp1));
    return DefDialogProc(w, msg, mp1, mp2);
  }

  std::unique_ptr<ResourceSet> m_resources;
  QWidget* m_window = nullptr;
};

// Saves a picture as screenshots/<name>.png under the test's working directory (the build
// folder) for people to look at; the tests check the pictures themselves.
inline void SavePicture(const QImage& image, const std::string& name) {
  QDir().mkpath(QStringLiteral("screenshots"));
  EXPECT_TRUE(image.save(QString::fromStdString("screenshots/" + name + ".png")));
}

}  // namespace gw::test
