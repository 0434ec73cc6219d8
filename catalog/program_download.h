// Downloading the program chosen in the catalog, on a thread of its own.
//
// The catalog's url is resolved against the program folder on the web
// server (server::resolve_program_address); an http:// address is fetched
// as https:// on the same host and path, so that no program arrives in
// clear text. The body goes into a private file: in a folder of the
// program's own in the system temporary folder (TMPDIR, else /tmp; made
// with mode 0700), a new file "vontra_db_<random><suffix>" (0600, made
// exclusively and written through the descriptor that made it). The suffix
// is ".bas", ".txt" or ".bin", by the very end of the whole address.
//
// One download at a time: a new one cancels the running one (its transfer
// is aborted, its file removed, its loader never runs), so the latest
// choice decides what the editor holds. The thread touches no window: it
// hands its end to the GUI thread, where a complete download sends the
// usage event and is given to its loader, which owns the file from then on
// (remove_downloaded_file once it has been read), and a failure shows
// "ERROR downloading from catalog: %s" and returns to the interactive mode
// (its file removed). The destructor (the window's close) cancels and
// joins the thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/gui_post.h"

namespace vontra {

// The loader of a downloaded file, by its suffix.
enum class ProgramLoader { bas, txt, guess };

// The address a catalog url is fetched from: resolved against the program
// folder, an http:// address turned into https://.
std::string program_download_address(std::string_view catalog_url);
// ".bas", ".txt" or ".bin": the lower-cased end of the whole address.
std::string download_suffix(std::string_view address);
// The loader of a file with `suffix`.
ProgramLoader loader_for_suffix(std::string_view suffix);

// Removes a downloaded file (its folder stays for the next one). Any thread.
void remove_downloaded_file(const std::filesystem::path& file);

class ProgramDownloads {
public:
    struct Dependencies {
        PostToGui post_to_gui;
        // The usage event (send_analytics).
        std::function<void(const std::string& action, const std::string& data)> send_analytics;
        // The spoken error box.
        std::function<void(const std::string& message)> show_error_dialog;
        std::function<void()> reset_to_conversational_mode;
        // Opens a complete download; the file is the loader's from then on.
        std::function<void(ProgramLoader, const std::filesystem::path&)> open_downloaded;
    };

    explicit ProgramDownloads(Dependencies deps);
    ~ProgramDownloads();  // cancels and joins the running download
    ProgramDownloads(const ProgramDownloads&) = delete;
    ProgramDownloads& operator=(const ProgramDownloads&) = delete;

    // GUI thread. Starts the download of the trimmed catalog url `file_url`
    // (never empty), cancelling the one that runs.
    void start(const std::string& file_url);
    // GUI thread. Cancels the running download; nothing of it follows.
    void cancel();

    // The private folder of the downloads (empty until the first one).
    std::filesystem::path folder() const { return folder_; }

private:
    struct Run {
        std::atomic<bool> cancel{false};
    };
    void stop_running();

    Dependencies deps_;
    std::filesystem::path folder_;
    std::shared_ptr<Run> run_;
    std::thread thread_;
};

}  // namespace vontra
