/*
 * Translate looks a text up in m_texts first; once kLimit entries exist, a new text's translation
 * goes to m_uncached, which the next such call overwrites.
 */
#include "TranslationMemo.h"

#include "Translate.h"

namespace gw {

const std::string& TranslationMemo::Translate(const std::string& text) {
  const auto found = m_texts.find(text);
  if (found != m_texts.end()) return found->second;
  if (m_texts.size() >= kLimit) {
    m_uncached = TranslateClientText(text, m_component);
    return m_uncached;
  }
  return m_texts.emplace(text, TranslateClientText(text, m_component)).first->second;
}

}  // namespace gw
