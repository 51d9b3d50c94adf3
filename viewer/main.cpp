// vledit: the readme viewer. One optional argument: a file to open after "readme.txt".
#include "viewer/ViewerWindow.h"

int main(int argc, char** argv) { return gw::viewer::RunViewer(argc, argv); }
