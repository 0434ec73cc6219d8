/*
 * Fetches one catalog program at a time into a private temporary file and hands it to a loader on
 * the GUI thread. start() ends the previous transfer, then a worker thread resolves the address,
 * writes the body through a file descriptor and posts the outcome. Worker and posted closures
 * share a Run object, whose cancel flag is set by stop_running() and checked before each outcome
 * is acted on. They hold copies and shared pointers instead of the ProgramDownloads object, so a
 * closure still queued after its destruction finds valid data.
 */
#include "catalog/program_download.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "lang/lang.h"
#include "platform/https.h"
#include "platform/server_address.h"

namespace vontra {

namespace {

// Changes only ASCII letters, so the result does not depend on the locale and UTF-8 bytes pass
// through untouched.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool ends_with(const std::string& text, std::string_view end) {
    // The length test comes first because the unsigned subtraction would wrap round for a text
    // shorter than its ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::filesystem::path temporary_root() {
    const char* tmpdir = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    if (tmpdir && *tmpdir) return tmpdir;
    return "/tmp";
}

// A new folder of mode 0700 in the temporary folder; empty on failure.
std::filesystem::path make_private_folder(std::string& error) {
    std::string pattern = (temporary_root() / "vontra_downloads_XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer with a
    // terminating null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        error = std::strerror(errno);
        return {};
    }
    return std::filesystem::path(buffer.data());
}

}  // namespace

std::string program_download_address(std::string_view catalog_url) {
    std::string address = server::resolve_program_address(catalog_url);
    if (lower(address.substr(0, 7)) == "http://") address = "https://" + address.substr(7);
    return address;
}

std::string download_suffix(std::string_view address) {
    // Nothing is cut off before the comparison: "/GAME.BAS" gives ".bas", but "/game.bas?v=1"
    // gives ".bin" and so ends at the guessing loader.
    const std::string l = lower(address);
    if (ends_with(l, ".bas")) return ".bas";
    if (ends_with(l, ".txt")) return ".txt";
    return ".bin";
}

ProgramLoader loader_for_suffix(std::string_view suffix) {
    if (suffix == ".bas") return ProgramLoader::bas;
    if (suffix == ".txt") return ProgramLoader::txt;
    return ProgramLoader::guess;
}

void remove_downloaded_file(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code overload does not throw on a failed removal, and a file that is already gone
    // is no error.
    std::filesystem::remove(file, ec);
}

ProgramDownloads::ProgramDownloads(Dependencies deps) : deps_(std::move(deps)) {}

ProgramDownloads::~ProgramDownloads() {
    // The thread must have ended before the folder is removed, or it could still be creating or
    // writing a file there.
    stop_running();
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

void ProgramDownloads::stop_running() {
    // The flag is set before the join, which would otherwise wait for the whole transfer.
    // Resetting run_ drops only this reference; queued closures keep theirs and still see the
    // flag.
    if (run_) run_->cancel = true;
    if (thread_.joinable()) thread_.join();  // the transfer ends within 100 ms of the cancel
    run_.reset();
}

void ProgramDownloads::cancel() { stop_running(); }

void ProgramDownloads::start(const std::string& file_url) {
    // This also leaves thread_ joined, as assigning to a joinable std::thread would terminate the
    // process.
    stop_running();
    // Each download gets a fresh flag, so a new start does not revive the closures of a cancelled
    // one.
    auto run = std::make_shared<Run>();
    run_ = run;
    // What the GUI thread does at the end, unless a newer choice or the
    // window's close has cancelled this download meanwhile.
    auto fail = [deps = deps_, run](const std::string& error) {
        deps.post_to_gui([deps, run, error] {
            if (run->cancel) return;
            if (deps.show_error_dialog) deps.show_error_dialog(_f("ERROR downloading from catalog: %s", error));
            if (deps.reset_to_conversational_mode) deps.reset_to_conversational_mode();
        });
    };
    std::string folder_error;
    // The folder is reused between downloads and made again if it has been deleted meanwhile.
    if (folder_.empty() || !std::filesystem::is_directory(folder_)) folder_ = make_private_folder(folder_error);
    if (folder_.empty()) {
        fail(folder_error);
        return;
    }
    try {
        thread_ = std::thread([deps = deps_, run, fail, folder = folder_, raw = file_url] {
            const std::string final_url = program_download_address(raw);
            const std::string suffix = download_suffix(final_url);
            std::string pattern = (folder / ("vontra_db_XXXXXX" + suffix)).string();
            std::vector<char> name(pattern.begin(), pattern.end());
            name.push_back('\0');
            // The suffix length tells mkstemps how many characters follow the X characters, 4 for
            // ".bas".
            const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
            if (fd < 0) {
                fail(std::strerror(errno));
                return;
            }
            const std::filesystem::path file(name.data());
            https::Request request = https::request_for(https::Purpose::program, final_url);
            // The request holds a plain pointer to the flag; the captured run keeps it alive
            // during the transfer.
            request.cancel = &run->cancel;
            const https::Response response = https::get_to_fd(request, fd);
            // A write error may be reported only on close, so a failed close makes the download
            // incomplete.
            const bool closed = ::close(fd) == 0;
            if (run->cancel || !response.ok() || !closed) {
                remove_downloaded_file(file);
                if (!run->cancel) fail(response.ok() ? std::strerror(errno) : response.error);
                return;
            }
            std::string catalog_filename = raw;
            // Without a slash, rfind gives npos and adding 1 wraps to 0, which takes the whole
            // address.
            if (catalog_filename.empty()) catalog_filename = final_url.substr(final_url.rfind('/') + 1);
            deps.post_to_gui([deps, run, file, suffix, catalog_filename] {
                // A cancel can still arrive between the post and this call. Until open_downloaded
                // is called the file belongs to this closure, which must remove it.
                if (run->cancel) {
                    remove_downloaded_file(file);
                    return;
                }
                if (deps.send_analytics) deps.send_analytics("play_game", catalog_filename);
                if (deps.open_downloaded) {
                    deps.open_downloaded(loader_for_suffix(suffix), file);
                } else {
                    remove_downloaded_file(file);
                }
            });
        });
    } catch (const std::system_error& e) {
        // std::thread throws when no thread can be created; thread_ then stays unjoinable, which
        // stop_running() accepts.
        fail(e.what());
    }
}

}  // namespace vontra
