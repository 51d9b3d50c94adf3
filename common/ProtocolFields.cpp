/*
 * Splits the text after a message code at commas, one field per call, by narrowing a view of what
 * remains, so no text is copied.
 */
#include "common/ProtocolFields.h"

std::string_view FieldReader::Next(bool& commaFollows) {
  const std::size_t comma = m_rest.find(',');
  commaFollows = comma != std::string_view::npos;
  const std::string_view field = m_rest.substr(0, comma);
  // Without a comma the whole rest was the field, so nothing remains after it.
  m_rest = commaFollows ? m_rest.substr(comma + 1) : std::string_view();
  return field;
}

bool FieldReader::Take(std::string_view& field) {
  const std::size_t comma = m_rest.find(',');
  if (comma == std::string_view::npos) return false;
  field = m_rest.substr(0, comma);
  m_rest.remove_prefix(comma + 1);
  return true;
}

std::string_view FirstField(std::string_view text) { return text.substr(0, text.find(',')); }
