// The spoken error box: errors that must reach a user who cannot see the
// screen are spoken ("title. message. Press Enter.") and shown in a modal
// box; closing the box cuts what is still being said.
#pragma once

#include <chrono>
#include <optional>
#include <string>

class wxWindow;

namespace vontra {

// How long the box waits for its announcement before it is shown.
inline constexpr std::chrono::milliseconds kErrorBoxSpeechWait{2000};

// GUI thread only (other threads post it). The title defaults to the
// translation of "Error". The speech goes to the owner's channels when the
// owner is a SpeechChannelOwner; otherwise the box is shown silently.
// `spoken_message` is read out in the message's place when the box shows
// more than the user needs to hear (a reader's technical reason). Each
// press of Ctrl cuts the announcement, before the box is shown and while
// it is open.
void show_accessible_error(wxWindow* owner, const std::string& message, std::optional<std::string> title = std::nullopt,
                           std::optional<std::string> spoken_message = std::nullopt);

}  // namespace vontra
