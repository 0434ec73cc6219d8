// LPRINT output on its way to the printer, window-free.
//
// LprintSpool collects what LPRINT and LLIST send and, at each flush that
// finds printable text, hands all of it to the GUI thread as one print job.
// LprintJobs submits the rendered jobs to the print server one after
// another on a thread of its own, so that a print server that is slow or
// silent never holds the GUI thread, and reports a failed job once per run
// or typed command.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vontra {

class LprintSpool {
public:
    struct Dependencies {
        // Any thread: runs a task on the GUI thread later, in the order posted.
        std::function<void(std::function<void()>)> post_to_gui;
        // GUI thread: prints one job's text (the window's _send_text_to_printer).
        std::function<void(const std::string& text)> send_text_to_printer;
    };

    explicit LprintSpool(Dependencies deps) : deps_(std::move(deps)) {}

    // The thread that runs the interpreter: appends `text`, then "\n" when
    // `add_newline` is true. Nothing is shown or spoken.
    void append(const std::string& text, bool add_newline);
    // Any thread, without waiting: when the buffer holds printable text,
    // empties it and has the GUI thread print that text unchanged as one
    // job; a buffer of white space only stays for later. Jobs are printed
    // in the order of their flushes.
    void flush();
    // What the buffer holds now.
    std::string pending() const;
    // Forgets what the buffer holds (the window's close).
    void clear();

    // The flush's rule on `buffer` (whose lock the caller holds): its text,
    // leaving it empty, when any of it is not white space; else nothing,
    // leaving it as it was.
    static std::optional<std::string> take_printable(std::string& buffer);

private:
    // GUI thread: prints the taken texts in the order they were taken.
    void send_taken();

    Dependencies deps_;
    // Guards lprint_buffer and taken_; held for nothing else.
    mutable std::mutex lprint_lock;
    std::string lprint_buffer;
    // Texts taken by flushes and not yet handed to the printer.
    std::deque<std::string> taken_;
};

class LprintJobs {
public:
    // The job thread: a job failed for `reason`, the first time since the
    // last new_period().
    using FailureReport = std::function<void(const std::string& reason)>;

    explicit LprintJobs(FailureReport report);
    // Sends the jobs still queued, then ends the thread; after a job that
    // fails, the rest are given up.
    ~LprintJobs();
    LprintJobs(const LprintJobs&) = delete;
    LprintJobs& operator=(const LprintJobs&) = delete;

    // Any thread: queues the document at `document` (removed once it has
    // been sent or has failed) as one job titled `title`. It goes to
    // `printer_name` when the server lists that name exactly, else to the
    // default printer. `failure` (not empty) fails the job at once with
    // that reason, in its turn: the document could not be made.
    void submit(std::filesystem::path document, std::string printer_name, std::string title, std::string failure = "");
    // Any thread: a run has started or a command was typed; the next
    // failure is reported again.
    void new_period() { ++period_; }
    // Blocks until every job queued so far has been sent or has failed
    // (for tests).
    void wait_until_idle();

    // The printer a job goes to: `printer_name` when `available` lists it
    // exactly, else `default_printer` (empty: there is none).
    static std::string choose_printer(const std::string& printer_name, const std::vector<std::string>& available,
                                      const std::string& default_printer);

private:
    struct Job {
        std::filesystem::path document;
        std::string printer_name;
        std::string title;
        std::string failure;
        std::uint64_t period;
    };
    void run();
    // True when the server took the job.
    bool send(const Job& job);
    static void remove_document(const Job& job);

    FailureReport report_;
    std::atomic<std::uint64_t> period_{0};
    std::optional<std::uint64_t> last_reported_;  // the job thread's
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;  // under mutex_
    bool busy_ = false;      // under mutex_
    bool stopping_ = false;  // under mutex_
    std::thread thread_;
};

}  // namespace vontra
