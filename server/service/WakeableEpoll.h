// An epoll set with an eventfd in it, for a thread that watches sockets and must also be woken
// (to take new work, or to stop): the wake-up's event carries a null data pointer. Owns both
// descriptors; Wake may be called from any thread.
#pragma once

#include <cstdint>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

class CWakeableEpoll {
 public:
  CWakeableEpoll() : m_epoll(::epoll_create1(EPOLL_CLOEXEC)), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!Usable()) return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;  // the wake-up
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
  }
  ~CWakeableEpoll() {
    if (m_wake >= 0) ::close(m_wake);
    if (m_epoll >= 0) ::close(m_epoll);
  }
  CWakeableEpoll(const CWakeableEpoll&) = delete;
  CWakeableEpoll& operator=(const CWakeableEpoll&) = delete;

  bool Usable() const { return m_epoll >= 0 && m_wake >= 0; }
  int Handle() const { return m_epoll; }
  void Wake() {
    if (m_wake < 0) return;
    const std::uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
  }
  // Takes the wake-ups that have come (after an event with a null data pointer).
  void TakeWake() {
    std::uint64_t count = 0;
    (void)!::read(m_wake, &count, sizeof count);
  }

 private:
  int m_epoll;
  int m_wake;
};
