// The command-file action of an event: runs a program that the administrator placed in the
// command-file folder. The name comes from the driver configuration, which logged-in clients
// can change, so it is never handed to a shell: only a plain file name is accepted (letters,
// digits, ".", "_" and "-"; no "/", no "..", no leading "." or "-"), looked up in the one
// folder, and run as a program with no arguments. A refused name is reported in the log window and nothing runs.
// A program that cannot be started or fails is not reported.
//
// Each run starts and waits for its program on a thread of its own, so the server lock is never
// held while a command runs and several may run at once.
//
// Threads: Run from any thread (the event actions call it under the server lock). The
// destructor waits for the runs still going.
#pragma once

#include "LogWindow.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// The command-file folder's default name, beside Server.ini.
inline constexpr const char* DEFAULT_COMMAND_FOLDER = "Commands";

// Whether `name` may name a command file: 1 to 255 characters out of letters, digits, ".", "_"
// and "-", beginning with neither "." nor "-", without "..". (The event requests accept the
// same names, and the empty name for none.)
bool IsRunnableCommandFileName(std::string_view name);

class CCommandFileRunner {
 public:
  // `folder`: the command-file folder. `log` may be null; it must outlive this object.
  CCommandFileRunner(std::string folder, CLogWindow* log);
  ~CCommandFileRunner();
  CCommandFileRunner(const CCommandFileRunner&) = delete;
  CCommandFileRunner& operator=(const CCommandFileRunner&) = delete;

  const std::string& Folder() const { return m_folder; }

  // Starts `name` from the folder and waits for it on a thread of its own. 1 when the name was
  // accepted, 0 when it was refused (and reported).
  std::int32_t Run(const std::string& name);

  // Blocks until every run started so far has ended. For tests and an orderly stop.
  void WaitIdle();

 private:
  void ReapFinished();  // joins the threads of ended runs; m_mutex held

  std::string m_folder;
  CLogWindow* m_log;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  struct Running {
    std::thread thread;
    bool finished = false;
  };
  std::list<Running> m_runs;
};
