#pragma once
// Long work beside the window's events: the work runs on a thread of its own
// while the calling (window's) thread runs a local event loop, so every
// window repaints, resizes and takes keys meanwhile. The worker runs the body
// and nothing else: it never touches a widget; whoever called applies the
// result once this returns, on the window's thread. Shared by the main
// window's long commands and the dialogs that list slowly.

#include "source/work_progress.h"

#include <functional>

namespace tav {

// Returns the body's result (false: it stopped on a cancel) once its thread
// has ended. When the local loop ends early (the application quits) the
// progress is cancelled and the body awaited. An exception from the body
// comes out here.
bool runBesideEventLoop(const std::function<bool(WorkProgress&)>& body, WorkProgress& progress);

} // namespace tav
