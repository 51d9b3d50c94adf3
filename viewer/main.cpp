// vledit: the readme viewer. One optional argument: a file to open after "readme.txt".
#include "viewer/ViewerWindow.h"

#include "common/ProgramHelp.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (gw::AsksForHelp(argc, argv)) {
    std::printf(
        "usage: vledit [FILE]\n\n"
        "The Gridwarden readme viewer: opens readme.txt beside the program in its window, then FILE\n"
        "when one is given.\n");
    return 0;
  }
  return gw::viewer::RunViewer(argc, argv);
}
