#include "client/app/SystemChoice.h"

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
  m_selectFor = m_current;
  return Request::BringForward;
}

}  // namespace gw
