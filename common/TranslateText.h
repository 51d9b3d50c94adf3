// Translation of the English texts that users see into the program's current language.
//
// A language file holds one section per English text: a header line "[" + text + "]", then
// lines "<code>=<translation>", one per language. The section header is found without regard
// to letter case (ASCII letters only; language files are UTF-8 and other bytes compare as they
// are), and a "*" or "?" in the English text matches any run of characters or any one
// character of the header. Codes compare exactly, with case ("fr" does not serve "FR").
//
// The component kind chooses the file, relative to the translation folder each program sets at
// its start (SetTranslationFolder: its own folder; the current directory until set):
//   0 "client.lng", 1 "../Drivers/driver.lng", 2 "manager.lng", 3 "server.lng",
//   4 "shutdown.lng", any other kind "client.lng".
// A text whose section the component's file lacks (or whose file is missing) is looked up in
// the driver language file; a section without a line for the current code is not. The files
// are read afresh at every call: nothing is cached, so a changed file takes effect at once.
//
// Any thread may call these functions.
#pragma once

#include <string>
#include <string_view>

// Component kinds.
inline constexpr int TRANSLATE_CLIENT = 0;
inline constexpr int TRANSLATE_DRIVER = 1;
inline constexpr int TRANSLATE_MANAGER = 2;
inline constexpr int TRANSLATE_SERVER = 3;
inline constexpr int TRANSLATE_SHUTDOWN = 4;

// The program's current language code ("EN", "FR", "GE", "SP"); "EN" until set. With "EN"
// TranslateText reads no file and gives every text back unchanged.
void SetCurrentLanguage(std::string_view code);
std::string CurrentLanguage();

// The folder the language files are found from (a path of the running system; empty: the
// current directory, as before any call).
void SetTranslationFolder(const std::string& folder);
std::string TranslationFolder();

// The translation of `text` into the current language, or `text` itself when there is none
// (missing or unreadable file, no section, no line for the language). A translation may be empty.
std::string TranslateText(const std::string& text, int kind);

// The language file of a component kind, as a relative path with "/" separators.
std::string LanguageFileOfKind(int kind);

// Whether a language-file header line is the header of `text`'s section: the line, upper-cased,
// equals "[" + text upper-cased + "]", with "*" and "?" of the text as wildcards.
bool IsLanguageSectionHeader(std::string_view line, std::string_view text);
