// The printers of the system, from the CUPS print server (libcups): the
// destinations it lists, the one it marks as default, and print jobs.
//
// Every connection to the server is our own, bounded by
// kPrintServerTimeout for connecting and for each wait for an answer, so
// that a server that does not answer holds the caller for about a second,
// never longer. The server is the one libcups names (CUPS_SERVER, the
// client configuration, else the local one).
//
// Tests replace the server with a FakePrinters list.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vontra {

inline constexpr std::chrono::milliseconds kPrintServerTimeout{1000};

// The names of the destinations (printers and classes) in the server's
// order, instances left out; empty when there are none or no server answers.
// Any thread.
std::vector<std::string> get_available_printer_names();

// The name of the destination marked as default; empty when there is none
// or no server answers. Any thread.
std::string get_default_printer_name();

// Submits the file at `path` as one job titled `title` on the destination
// `printer`. Returns an empty text when the server took the job, else why
// it did not (the server's own words where it gave any). Any thread.
std::string print_file(const std::string& printer, const std::string& path, const std::string& title);

// While one lives, the three calls above answer from it instead of the
// print server: the destinations it was given, and jobs recorded (with a
// copy of the file) or refused with the reason set by refuse_jobs. One at a
// time per process.
class FakePrinters {
public:
    struct Job {
        std::string printer;
        std::string title;
        std::string document;  // the submitted file's bytes
    };

    explicit FakePrinters(std::vector<std::string> names, std::string default_name = "");
    ~FakePrinters();
    FakePrinters(const FakePrinters&) = delete;
    FakePrinters& operator=(const FakePrinters&) = delete;

    // The jobs taken so far, in order.
    std::vector<Job> jobs() const;
    // Later jobs fail with `reason` (empty: they are taken again).
    void refuse_jobs(const std::string& reason);
};

}  // namespace vontra
