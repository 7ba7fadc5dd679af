// What drawing into X windows from threads of the player's own needs of Xlib, kept here so that no
// other part of the player touches X:
//  - SDL reads the attributes of a window it is handed (when it makes the window and again when it
//    makes a GL renderer for it) and uses the visual it gets without looking at whether the call
//    succeeded. A window another X client destroyed just before (a crashing desktop, a tool such
//    as xdotool) would leave it uninitialised memory. XDisplayGuard.cpp defines the Xlib call in
//    the program, in front of Xlib's: a window that is gone is described as the root window,
//    unmapped, so that SDL goes on with a real visual and fails cleanly at its next request on the
//    window. Callers that look at the result see the failure as before. The software GL
//    renderer's look at the size of the window it draws into is guarded the same way
//    (XGetGeometry: a window that is gone measures 0 x 0). (Holding the server while
//    SDL looks at the window is no way out: the toolkit's own GL composition on the GUI thread
//    holds the GL library's lock while it waits for the server, and the drawing thread would wait
//    for that lock with the server held.)
//  - holdThreadsOnDisplayLoss: when the X server goes away, Xlib ends the process from inside the
//    call that found the connection broken. On a drawing thread that would tear the libraries
//    down under the other threads; such a thread waits instead, and the GUI thread, which finds
//    the connection broken too, ends the process as the toolkit does.
// Without Xlib (another platform) there is nothing to guard.
#pragma once

// Call once on the GUI thread, after the toolkit has connected to the X server.
void holdThreadsOnDisplayLoss();
