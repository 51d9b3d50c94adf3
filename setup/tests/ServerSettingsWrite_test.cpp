// What the main dialog's OK writes, and what it refuses to write.
#include "setup/ServerSettingsWrite.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace gw::setup;

// A form that passes every check; each test changes only the fields it needs.
ServerSettingsForm Form() {
  ServerSettingsForm form;
  form.driverFile = "q1line";
  form.port = "COM2";
  form.baudRate = "9600";
  form.storedBaud = 9600;
  // In the expected writes, 17 poll steps appear as PollInterval=4250.
  form.pollSteps = 17;
  form.delay = 5;
  form.language = "XX";  // a code the list does not offer is written back unchanged
  form.listeningPort = "63333";
  form.dateFormat = "YY.MM.DD";
  form.systemId = "123";
  return form;
}

TEST(ServerSettingsWrite, NineKeysInTheirOrder) {
  // EXPECT_EQ on the vectors also checks the order, so the nine writes must come out in exactly
  // this sequence.
  const std::vector<IniWrite> writes = ServerSettingsWrites(Form());
  const std::vector<std::string> expected = {
      "Driver DriverFile=q1line",         "Communications Port=COM2",   "Communications BaudRate=9600",
      "Communications PollInterval=4250", "Communications Delay=5",     "Application Language=XX",
      "Application ListeningPort=63333",  "Application DateFormat=YY.MM.DD", "Application SystemID=123"};
  std::vector<std::string> got;
  // Each write is flattened to "section key=value" so that a failure prints readable lines.
  for (const IniWrite& w : writes) got.push_back(w.section + " " + w.key + "=" + w.value);
  EXPECT_EQ(got, expected);
}

TEST(ServerSettingsWrite, AnEmptyBaudFieldKeepsTheStoredSpeed) {
  ServerSettingsForm form = Form();
  form.baudRate = "";
  form.storedBaud = 4800;
  // Index 2 is Communications BaudRate, per the order checked above; the empty field falls back to
  // storedBaud.
  EXPECT_EQ(ServerSettingsWrites(form)[2].value, "4800");
}

TEST(ServerSettingsWrite, RefusedFormsWriteNothing) {
  gw::test::TempDir dir;
  const std::string before = "[Application]\nListeningPort=63333\n";
  const std::string path = dir.Write("Server.ini", before);
  // Each case changes one field of a valid form and names a substring that the refusal text must
  // contain.
  const struct {
    const char* what;
    void (*change)(ServerSettingsForm&);
    const char* message;
  } cases[] = {
      {"an empty port", [](ServerSettingsForm& f) { f.port = ""; }, "serial port of the UPS"},
      {"a port of blanks", [](ServerSettingsForm& f) { f.port = "  "; }, "serial port of the UPS"},
      {"a network port of letters", [](ServerSettingsForm& f) { f.listeningPort = "abc"; }, "1 to 65535"},
      {"network port 0", [](ServerSettingsForm& f) { f.listeningPort = "0"; }, "1 to 65535"},
      {"network port 70000", [](ServerSettingsForm& f) { f.listeningPort = "70000"; }, "1 to 65535"},
      {"a System ID of letters", [](ServerSettingsForm& f) { f.systemId = "abc"; }, "System ID must be a number"},
      {"an empty System ID", [](ServerSettingsForm& f) { f.systemId = ""; }, "System ID must be a number"},
      {"a line break in the System ID", [](ServerSettingsForm& f) { f.systemId = "1\n["; }, "System ID must"},
      {"a line break in the date format", [](ServerSettingsForm& f) { f.dateFormat = "1\n["; }, "line break"},
      {"a line break in the port", [](ServerSettingsForm& f) { f.port = "COM1\r\nX=1"; }, "line break"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServerSettingsForm form = Form();
    c.change(form);
    // WriteServerSettings returns the refusal message, or nullopt once it has written.
    const std::optional<std::string> refusal = WriteServerSettings(path, form);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find(c.message), std::string::npos) << *refusal;
    // The file is unchanged byte for byte, so each refusal happens before anything is written.
    EXPECT_EQ(dir.Read("Server.ini"), before);
  }
  // The unmodified form is accepted, and the file then holds the poll value with an LF line
  // ending.
  EXPECT_EQ(WriteServerSettings(path, Form()), std::nullopt);
  EXPECT_NE(dir.Read("Server.ini").find("PollInterval=4250\n"), std::string::npos);
}

}  // namespace
