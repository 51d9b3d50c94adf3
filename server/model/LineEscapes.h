#pragma once
// Turns the escapes "[CR]" and "[LF]" (with that case) in command and response texts of the
// driver configuration into carriage-return and line-feed characters. Pure text rewrite:
// any thread.

#include <string>

void ExpandLineEscapes(std::string& text);
