// Bringing a top-level window to the front (the window after a restart by
// the update installer). Under X11 activation is the window manager's to
// grant and comes later, through the event loop, so nothing here waits or
// retries: the window is un-iconised, raised (which asks the window manager
// to present it), given the focus, and marked as wanting attention when it
// is still not the active window. Never fails. GUI thread.
#pragma once

class wxTopLevelWindow;

namespace vontra {

void bring_to_front_safely(wxTopLevelWindow* frame) noexcept;

}  // namespace vontra
