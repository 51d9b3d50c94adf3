/*
 * Numbers connection attempts and keeps the given-up, ending and Select System state that the
 * header's rules are checked against.
 */
#include "client/app/SystemChoice.h"

#include <algorithm>
#include <cctype>

namespace gw {

SystemChoice::Connection SystemChoice::Connecting() {
  ++m_current;
  m_givenUp = false;
  return m_current;
}

bool SystemChoice::GiveUp() {
  if (m_givenUp) return false;
  m_givenUp = true;
  return true;
}

SystemChoice::Request SystemChoice::RequestSelectSystem() {
  if (m_ending) return Request::Nothing;
  if (!m_selectOpen) return Request::Open;
  // Bringing it forward rebinds its answers to the current connection, so SelectSystemAnswerActs
  // holds for them again.
  m_selectFor = m_current;
  return Request::BringForward;
}

bool SystemChoice::SameSystem(System a, System b) {
  const auto same = [](char x, char y) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  };
  return a.port == b.port && std::equal(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), same);
}

SystemChoice::Dialogs SystemChoice::DialogsOnPick(System openFor, System picked, bool anyOpen, bool typed) {
  if (SameSystem(openFor, picked)) return Dialogs::Keep;
  // Another system with nothing typed, or with no dialogs open, closes them without asking.
  return anyOpen && typed ? Dialogs::Ask : Dialogs::Close;
}

}  // namespace gw
