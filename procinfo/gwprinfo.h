// The process-information library, libgwprinfo.so: counts the processes that run a program,
// tells whether a process is alive, writes the shutdown notice APPLOG.TXT with the list of
// running processes, ends the text-mode programs before a shutdown, and prints diagnostics of
// modules, shared memory and semaphores. The functions have C linkage and are exported by
// name; programs bind them at link time or load the library by GWPRINFO_LIBRARY_NAME and look
// them up by name.
//
// The library runs on its host's platform layer: every program that loads it links gw_platform
// (the gwprinfo CMake target brings it) and offers it to the library (linking the library does
// that; a program that loads it by name exports its symbols), so the library reads the host's
// user profile and sends its signals through the host's one system-action seam
// (gw::CurrentSystemActions()).
//
// Each call reads the process table afresh from "/proc", or from $GRIDWARDEN_PROC_ROOT when set
// (tests point it at a fixture tree laid out like /proc). Diagnostic lines go to standard output.
// No call keeps state between calls; any thread may call, and calls do not share data.
//
// A snapshot argument is a gw::ProcessSnapshot (procinfo/ProcessSnapshot.h) that the caller
// took and owns; returned names point into it and live as long as it does.
#pragma once

#include <sys/types.h>

#include <cstddef>

class QListWidget;
namespace gw {
class ProcessSnapshot;
}

#define GWPRINFO_API __attribute__((visibility("default")))
#define GWPRINFO_LIBRARY_NAME "libgwprinfo.so"

extern "C" {

// The number of processes whose program's full path equals `programPath` byte for byte
// (case included); on a failed read of the process table, that failure's errno value.
GWPRINFO_API unsigned short PitQueryProcInstance(const char* programPath);

// The name of the shared-memory object with that handle in `snapshot` ("/name"), or "".
GWPRINFO_API const char* MemFromHmem(unsigned short memoryHandle, const gw::ProcessSnapshot* snapshot);

// Prints the module and, recursively, the modules it imports (see ModuleListing.h), from a
// snapshot of its own. Each call starts with no module printed yet.
GWPRINFO_API void ListModules(unsigned short moduleHandle, unsigned short depth, char mark);

// Writes the shutdown notice with the process list to "<InstallDirectory>/NETCHIME/<fileName>".
// 0 when the whole notice was written; the errno value of a failed read of the process table
// (the file then holds the heading alone); or, when the file cannot be created (no install
// directory in the profile, no NETCHIME folder, a write error), a nonzero errno value.
GWPRINFO_API unsigned long PitLogProcessInfo(const char* fileName);

// Sends SIGTERM to every process with a controlling terminal except the caller and its
// ancestors, waiting up to 10 s (100 checks, 100 ms apart) for each one signalled to end.
// 0 after the walk; the errno value of a failed read of the process table.
GWPRINFO_API unsigned long PitKillVIOWindows(void);

// The full path of the module with that handle in `snapshot`, or "<<Unknown Process>>".
// The third argument is not read.
GWPRINFO_API const char* GetProcessNameFromMteHandle(unsigned short moduleHandle, const gw::ProcessSnapshot* snapshot,
                                                     const void* unused);

// Appends each line of the text file at `path` to the list box (line ends removed; lines
// longer than 519 bytes continue in the next item). Returns the number of items added: 0 for
// a null list box or path or a file that cannot be read.
GWPRINFO_API int PitListProcessInfo(QListWidget* listBox, const char* path);

// 1 when a process with that ID runs, else 0 (an exited, unreaped process no longer runs).
GWPRINFO_API int PitGetPID(pid_t pid);

// The name of the named semaphore at `index` (from 0) in `snapshot`, or "" (after printing
// "Find <index> Last <count>") when there are fewer.
GWPRINFO_API const char* SemFromIdx(unsigned short index, const gw::ProcessSnapshot* snapshot);

// Splits `path` at its last "/" or "\" into the directory ("" without a separator; "/" for a
// file in the root folder) and the file name, each copied with its terminating zero into a
// buffer of the given size. Returns `directory`, or null (both outputs set to "" where they
// have room) when a part does not fit or an argument is null.
GWPRINFO_API char* ParsePathFromFileName(const char* path, char* directory, std::size_t directorySize, char* fileName,
                                         std::size_t fileNameSize);

}  // extern "C"
