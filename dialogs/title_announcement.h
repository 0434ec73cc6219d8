// How a dialog opens for the ear: its title spoken whole (SPEAK_BLOCKING at
// the neutral pitch), then its first item, so that the item never cuts the
// title. The opener makes one just before ShowModal and closes it (or lets
// it go) once the dialog has ended:
//
//     ProgramOpenDialog dialog(...);
//     TitleThenFirstItem opening(*tts_queue, title, post_to_gui,
//                                [&dialog] { dialog.announce_and_select_first_item(); });
//     const int answer = dialog.ShowModal();
//     opening.close();
//
// A waiter thread waits for the title's speech and hands the first item to
// the GUI thread, where it runs only while the opening is still open: a
// dialog that has ended meanwhile is not touched. Closing also ends the
// wait, so that no waiter is left behind when the speech never comes (the
// window closing). Made and closed on the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/gui_post.h"
#include "core/messages.h"

namespace vontra {

class TitleThenFirstItem {
public:
    TitleThenFirstItem(TtsQueue& tts_queue, const std::string& title, PostToGui post_to_gui,
                       std::function<void()> first_item);
    ~TitleThenFirstItem();  // closes
    TitleThenFirstItem(const TitleThenFirstItem&) = delete;
    TitleThenFirstItem& operator=(const TitleThenFirstItem&) = delete;

    // The dialog has ended: its first item is not announced any more.
    void close();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vontra
