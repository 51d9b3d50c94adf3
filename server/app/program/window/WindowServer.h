// The server with a display: the main window on the program's first thread, the server started
// on a worker thread, the message loop until the operator exits (or the server cannot start).
#pragma once

// Runs the program with its window and returns the exit code: 0 after the operator exited,
// 1 when it could not start (a second copy, no window, no usable Server.ini).
int RunWindowServer(int argc, char** argv);
