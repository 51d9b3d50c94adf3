// How the client's windows find their objects. A custom control's window comes from a dialog
// template under the class name its Register function gave the layer; its object is built
// separately and bound to the window by the control's Attach operation, which stores the
// object in window word 0. Dialogs (CDialog) and the container wrapper (CContainer) use the
// same word. The window never owns the object: whoever built the object destroys it, after
// the window or after unbinding it (BindControlObject(window, nullptr)). GUI thread only.
#pragma once

#include "platform/gui/Window.h"

// The window word that holds a window's object.
inline constexpr int kObjectWord = 0;

// Stores `object` in the window's object word; false for a window that no longer exists.
inline bool BindControlObject(QWidget* window, void* object) {
  return gw::SetWindowPtr(window, kObjectWord, object);
}

// The object bound to the window, or null (none bound, or the window no longer exists).
template <class T>
T* ControlObject(const QWidget* window) {
  return static_cast<T*>(gw::QueryWindowPtr(window, kObjectWord));
}
