// The window host lives in a program of its own, bbs-intro-window, the
// only one that links SDL2 and through it the display libraries; bbs-intro
// runs the headless and terminal hosts itself and hands a window run over
// to it. So a headless run never loads SDL, X11 or OpenGL, and starts in a
// few milliseconds.
#pragma once

#include <string>

namespace hosts {

// Replaces this process with bbs-intro-window, given the same arguments
// and the same standard input, output and error. It is looked for beside
// this program and in ../libexec/bbs-intro/. Returns only when it could not
// be started, with the reason.
std::string run_window_program(char** argv);

}  // namespace hosts
