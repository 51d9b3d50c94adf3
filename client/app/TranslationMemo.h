// TranslationMemo: the translations a log parser has looked up, kept for the rest of its
// retrieval. A log repeats a few dozen event and category texts thousands of times, and each
// fresh translation reads a language file; so a parser looks each text up once. It holds at most
// kLimit texts (a damaged log with ever new texts then falls back to plain lookups).
// One thread at a time: the retrieval's worker.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace gw {

class TranslationMemo {
 public:
  static constexpr std::size_t kLimit = 4096;

  explicit TranslationMemo(int component) : m_component(component) {}

  // The translation of `text` in the component's language file.
  const std::string& Translate(const std::string& text);
  // Forgets every text (the language may have changed between two retrievals).
  void Clear() { m_texts.clear(); }

 private:
  int m_component;
  std::unordered_map<std::string, std::string> m_texts;
  std::string m_uncached;
};

}  // namespace gw
