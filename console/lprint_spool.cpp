/*
 * Text gathers in a buffer under a lock until a flush moves it to a queue, which a task posted to
 * the GUI thread then empties job by job. Separately, a worker thread takes queued documents one
 * at a time, has each printed, deletes it and reports failures. The two classes share no state,
 * and both release their mutex before the slow work, so callers adding text or jobs are not held
 * up by printing.
 */
#include "console/lprint_spool.h"

#include <system_error>

#include "core/codepoints.h"
#include "lang/lang.h"
#include "platform/printers.h"

namespace vontra {

void LprintSpool::append(const std::string& text, bool add_newline) {
    std::lock_guard<std::mutex> lock(lprint_lock);
    lprint_buffer += text;
    if (add_newline) lprint_buffer += '\n';
}

// White space left behind goes out with later text: " \n" stays, and after "A\n" is appended the
// next flush takes " \nA\n".
std::optional<std::string> LprintSpool::take_printable(std::string& buffer) {
    if (strip_space(buffer).empty()) return std::nullopt;
    std::string text = std::move(buffer);
    buffer.clear();
    return text;
}

void LprintSpool::flush() {
    {
        std::lock_guard<std::mutex> lock(lprint_lock);
        std::optional<std::string> text = take_printable(lprint_buffer);
        if (!text) return;
        taken_.push_back(std::move(*text));
    }
    // Each hand-over prints every text taken before it ran, oldest first,
    // so that two threads flushing at once cannot swap their jobs.
    if (deps_.post_to_gui) deps_.post_to_gui([this] { send_taken(); });
}

// One call may drain the texts of several flushes; the tasks posted for the others then find the
// queue empty and return.
void LprintSpool::send_taken() {
    for (;;) {
        std::string text;
        {
            std::lock_guard<std::mutex> lock(lprint_lock);
            if (taken_.empty()) return;
            text = std::move(taken_.front());
            taken_.pop_front();
        }
        if (deps_.send_text_to_printer) deps_.send_text_to_printer(text);
    }
}

std::string LprintSpool::pending() const {
    std::lock_guard<std::mutex> lock(lprint_lock);
    return lprint_buffer;
}

void LprintSpool::clear() {
    std::lock_guard<std::mutex> lock(lprint_lock);
    lprint_buffer.clear();
}

// `thread_` is declared last, so the mutex, queue and flags that run() uses exist before the
// thread starts.
LprintJobs::LprintJobs(FailureReport report) : report_(std::move(report)), thread_([this] { run(); }) {}

LprintJobs::~LprintJobs() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void LprintJobs::submit(std::filesystem::path document, std::string printer_name, std::string title,
                        std::string failure) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The period is stamped at submission, so a late failure counts towards the run or command
        // that queued the job.
        queue_.push_back(
            {std::move(document), std::move(printer_name), std::move(title), std::move(failure), period_.load()});
    }
    changed_.notify_all();
}

void LprintJobs::wait_until_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    // `busy_` covers the job already popped but still being sent, when the queue alone would look
    // idle.
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::string LprintJobs::choose_printer(const std::string& printer_name, const std::vector<std::string>& available,
                                       const std::string& default_printer) {
    if (!printer_name.empty())
        for (const auto& name : available)
            if (name == printer_name) return name;
    return default_printer;
}

void LprintJobs::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything was sent
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        const bool sent = send(job);
        lock.lock();
        busy_ = false;
        // `stopping_` is read after relocking, so a shutdown begun during the send is noticed.
        if (!sent && stopping_) {
            // The window is closing and the printer failed: the jobs left
            // would most likely fail too, each after the server's time-out.
            for (const Job& left : queue_) remove_document(left);
            queue_.clear();
        }
        changed_.notify_all();
    }
}

void LprintJobs::remove_document(const Job& job) {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the job thread.
    if (!job.document.empty()) std::filesystem::remove(job.document, ignored);
}

bool LprintJobs::send(const Job& job) {
    std::string failure = job.failure;
    if (failure.empty()) {
        // The default printer is looked up only when the setting names none
        // that the server lists.
        std::string printer =
            job.printer_name.empty() ? "" : choose_printer(job.printer_name, get_available_printer_names(), "");
        if (printer.empty()) printer = get_default_printer_name();
        failure =
            printer.empty() ? _("no printer is available") : print_file(printer, job.document.string(), job.title);
    }
    remove_document(job);
    if (failure.empty()) return true;
    // The empty optional differs from every period, so a first failure in period 0 is reported; a
    // second one in period 0 is silent.
    if (last_reported_ != job.period) {
        last_reported_ = job.period;
        if (report_) report_(failure);
    }
    return false;
}

}  // namespace vontra
