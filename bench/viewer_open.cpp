// What the readme viewer costs on a 16 MiB text (offscreen windows): opening the file into the
// edit window, a search that runs to the end without a match (through the search dialog, case
// box cleared), and saving the text back. Each is timed once after one warm-up round; the file
// lies in a temporary folder that is removed at the end.

#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "viewer/EditorSession.h"
#include "viewer/ViewerWindow.h"
#include "winutil/shcommon.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string SixteenMiBText() {
  std::string text;
  const std::string line = " Gridwarden watches the UPS; Stromausfall \xC3\xBC\x62\x65rbr\xC3\xBC\x63kt.\r\n";
  for (int i = 0; text.size() < 16u * 1024 * 1024; ++i) text += std::to_string(i) + line;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  std::string error;
  if (!gw::LoadProgramResources("vledit", &error)) {
    std::fprintf(stderr, "viewer_open: %s\n", error.c_str());
    return 1;
  }
  SelectUtilityCopy(UtilityCopy::Viewer);
  int boxes = 0;
  gw::SetMessageBoxSink([&boxes](const gw::MessageBoxRequest&) {
    ++boxes;
    return int(gw::MBID_OK);
  });

  char pattern[] = "/tmp/viewer_open-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path folder = pattern;
  const std::string path = (folder / "big.txt").string();
  const std::string bytes = SixteenMiBText();
  std::ofstream(path, std::ios::binary) << bytes;

  std::filesystem::current_path(folder);  // no readme.txt here
  const gw::viewer::ViewerWindows windows = gw::viewer::CreateViewerWindows({});
  auto* edit = qobject_cast<QPlainTextEdit*>(windows.mle);
  gw::viewer::EditorSession* session = gw::viewer::Session();
  if (edit == nullptr || session == nullptr) return 1;
  QWidget* search = gw::LoadDialog(nullptr, windows.frame, gw::viewer::FileSearchDlgProc, gw::viewer::ID_SEARCH_DIALOG);
  gw::SetWindowText(gw::WindowFromId(search, gw::viewer::ID_SEARCH_FOR), "no such words anywhere");

  double open = 0, find = 0, save = 0;
  for (int round = 0; round < 2; ++round) {
    auto start = Clock::now();
    session->FileNew(true);
    if (session->FileOpen(&path).outcome != gw::viewer::Outcome::Done) return 1;
    QApplication::processEvents();
    open = MillisecondsSince(start);

    edit->moveCursor(QTextCursor::Start);
    start = Clock::now();
    gw::SendMsg(search, gw::WM_COMMAND, gw::MpFrom2Short(gw::viewer::ID_FIND, gw::CMDSRC_PUSHBUTTON));
    find = MillisecondsSince(start);

    edit->document()->setModified(true);
    start = Clock::now();
    if (session->FileSave() != gw::viewer::Outcome::Done) return 1;
    save = MillisecondsSince(start);
  }
  std::ifstream saved(path, std::ios::binary);
  const std::string back((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());

  std::printf("viewer_open: %.1f MiB, %d lines, CR LF\n", bytes.size() / 1048576.0, edit->document()->blockCount());
  std::printf("  open (read, decode, into the edit window)  %8.1f ms\n", open);
  std::printf("  search to the end, no match                 %8.1f ms  (%d message)\n", find, boxes / 2);
  std::printf("  save (encode, write, sync, rename)          %8.1f ms  (%s)\n", save,
              back == bytes ? "byte for byte" : "DIFFERS");
  gw::DestroyWindow(search);
  gw::viewer::DestroyViewerWindows();
  std::filesystem::remove_all(folder);
  return back == bytes ? 0 : 1;
}
