// Joins what arrives over one TCP connection into whole messages. A message ends with "||";
// text after the last "||" is kept until the rest of its message arrives, so a request split
// over two receives is not lost. A connection that sends kMaxUnterminated bytes without a
// terminator is misbehaving: Append reports Overflow and the caller closes it.
// One per connection, used by its receive thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CMessageAssembler {
 public:
  static constexpr std::size_t kMaxUnterminated = 64 * 1024;

  enum class Result { Waiting, Ready, Overflow };

  // Appends `size` received bytes. Ready: `complete` holds every byte up to and including the
  // last "||" seen so far (one or more whole messages), and those bytes are no longer kept.
  Result Append(const char* data, std::size_t size, std::string& complete);

  std::size_t PendingSize() const { return m_pending.size(); }
  // The bytes kept of a message not yet whole.
  std::string_view Pending() const { return m_pending; }

 private:
  std::string m_pending;
};
