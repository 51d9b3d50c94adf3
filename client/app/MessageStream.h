// The carry-over of the client's receiving side: received text that has not yet been handled.
// Messages end with "||"; Next takes them out front first, so text appended meanwhile (by a
// receive during a handler's modal loop) queues behind. Text without a "||" waits for more.
// Pure; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

class MessageStream {
 public:
  // More text than this without any "||" is not a server talking the protocol.
  static constexpr std::size_t kMaxUnterminated = std::size_t(1) << 20;

  void Append(std::string_view text);
  // Replaces everything that waits with `text`.
  void Replace(std::string_view text);
  void Clear();

  // Takes the next message (the text before the next "||", without it) out of the stream;
  // false when no "||" waits. An empty message ("||||") is taken like any other.
  bool Next(std::string& message);

  // The text that waits.
  std::string_view Text() const { return std::string_view(m_text).substr(m_start); }
  std::size_t Size() const { return m_text.size() - m_start; }
  // More than kMaxUnterminated bytes wait and hold no "||".
  bool Overflowing() const;

 private:
  std::string m_text;
  std::size_t m_start = 0;       // the handled text before it is dropped lazily
  std::size_t m_searchFrom = 0;  // no "||" starts between m_start and here
};

// A message's code (the decimal value of the text before its first ",", read leniently) and its
// body (the text after that ",", empty when there is none).
struct MessageParts {
  std::int32_t code = 0;
  std::string_view body;
};
MessageParts SplitMessage(std::string_view message);

}  // namespace gw
