#include "dialogs/title_announcement.h"

#include <atomic>
#include <thread>

#include "core/sync.h"

namespace vontra {

struct TitleThenFirstItem::Shared {
    std::atomic<bool> open{true};  // read and written on the GUI thread; the waiter only passes it on
    EventPtr spoken = make_event();
    std::function<void()> first_item;
};

TitleThenFirstItem::TitleThenFirstItem(TtsQueue& tts_queue, const std::string& title, PostToGui post_to_gui,
                                       std::function<void()> first_item)
    : shared_(std::make_shared<Shared>()) {
    shared_->first_item = std::move(first_item);
    tts_queue.put(msg::SPEAK_BLOCKING{title, kNeutralPitchPeriod, shared_->spoken});
    try {
        std::thread([shared = shared_, post = std::move(post_to_gui)] {
            shared->spoken->wait();
            if (!shared->open || !post) return;
            post([shared] {
                if (shared->open && shared->first_item) shared->first_item();
            });
        }).detach();
    } catch (const std::exception&) {
        // Without a waiter the dialog opens with its title only.
    }
}

TitleThenFirstItem::~TitleThenFirstItem() { close(); }

void TitleThenFirstItem::close() {
    shared_->open = false;
    shared_->spoken->set();
}

}  // namespace vontra
