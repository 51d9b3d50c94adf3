// A named shared-memory block with its own process-shared robust mutex: POSIX shm_open("/<name>")
// holding a small header (the mutex) followed by `size` bytes of data. A peer that dies while
// holding the mutex does not wedge the other side: the next Lock() recovers the mutex and
// reports that the data may be inconsistent. Not copyable; the destructor unmaps
// (and the creator by Create unlinks the name, unless a newer creator has replaced it since).
// Lock and Unlock may be called from any thread; the mutex is owned by the locking thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace gw {

// The system-wide name of block `base`: `base` followed by the environment variable
// GRIDWARDEN_SHM_SUFFIX when that is set and holds only letters, digits, "-" and "_" (up to 64).
// The server and the client name their blocks through it, so that a test (or a second
// installation) keeps to blocks of its own.
std::string SharedMemoryName(const std::string& base);

class SharedMemoryBlock {
 public:
  // Abandoned: the wait ran out and the mutex is held by a process that no longer runs (it died
  // holding it after unmapping the block, so the system could not mark it as the owner's
  // death), or the mutex cannot be recovered. It never becomes free again: make the block anew.
  enum class LockResult { Locked, LockedAfterOwnerDied, TimedOut, Abandoned, Failed };

  // Creates the block (replacing a stale one of the same name) with `mode`
  // (e.g. 0600 or 0660; set after creation, so the umask does not narrow it) and, when `group`
  // is not empty, that group. `name` is a plain name without "/"; `size` is 1 byte to 1 GiB.
  // Null on failure (an unknown group included).
  static std::unique_ptr<SharedMemoryBlock> Create(const std::string& name, std::size_t size,
                                                   unsigned mode = 0600, const std::string& group = {});
  // Opens the block when it exists; otherwise creates it with `mode`, replacing nothing, as a
  // block that is never removed by this process (the peer may still use it after we end). Null
  // when an existing block cannot be opened (another size, not initialised in time, no access).
  static std::unique_ptr<SharedMemoryBlock> OpenOrCreate(const std::string& name, std::size_t size, unsigned mode);
  // Opens an existing block created by Create with the same size. Null when it is missing,
  // of another size, not (yet) initialised by Create, or not accessible.
  static std::unique_ptr<SharedMemoryBlock> Open(const std::string& name, std::size_t size);

  ~SharedMemoryBlock();
  SharedMemoryBlock(const SharedMemoryBlock&) = delete;
  SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

  // Waits at most `timeoutMs` (negative: forever) for the block's mutex. Failed also when
  // this thread holds it already, and when the mutex stays held by a thread that is none of the
  // process recorded as its holder (its bytes were overwritten: nobody will ever let it go).
  // After LockedAfterOwnerDied the mutex is held and usable again.
  LockResult Lock(int timeoutMs = -1);
  void Unlock();

  // Whether the block's header still holds what its creator wrote (its mark, its layout version
  // and its size). A block whose header was overwritten has a mutex nobody can trust: the caller
  // makes it anew instead of locking it.
  bool HeaderIntact() const;

  char* Data() { return m_data; }
  std::size_t Size() const { return m_size; }
  const std::string& Name() const { return m_name; }

 private:
  SharedMemoryBlock() = default;
  // After a wait that ran out: whether the mutex names, for longer than a locker needs between
  // taking it and recording itself, a holder thread that is no thread of the recorded holder.
  bool HeldByNoLocker();
  // Creates a block that must not exist yet (errno EEXIST when it does); `owner`: the
  // destructor removes it.
  static std::unique_ptr<SharedMemoryBlock> MakeNew(const std::string& name, std::size_t size, unsigned mode,
                                                    const std::string& group, bool owner);
  struct Header;
  Header* m_header = nullptr;
  char* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_mapped = 0;
  std::string m_name;
  bool m_owner = false;
  unsigned long long m_device = 0;  // identity of the created object, to unlink only our own
  unsigned long long m_inode = 0;
};

}  // namespace gw
