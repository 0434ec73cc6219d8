/*
 * Checks listing printers, finding the default one and printing a file against three kinds of
 * server: a fake, a private print server and a socket that never replies. The functions under test
 * take no server argument, so each test first sets up what will answer them. print_file returns an
 * empty string when the job was taken and an error text otherwise, while the two queries show
 * failure as an empty result. The last test changes the process's environment and libcups' server
 * setting, and puts both back at its end.
 */
#include "platform/printers.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/private_cupsd.h"
#include "support/temp_dir.h"

namespace vontra {
namespace {

using testing::PrivateCupsd;
using testing::TempDir;

TEST(FakePrinters, AnswersForTheServerAndRecordsOrRefusesJobs) {
    TempDir dir;
    dir.write("doc.ps", "%!PS page");
    // Constructing the fake is enough to make the free functions below answer from it. The names
    // come back in the order given here.
    FakePrinters fake({"Laser", "Ink jet"}, "Ink jet");
    EXPECT_EQ(get_available_printer_names(), (std::vector<std::string>{"Laser", "Ink jet"}));
    EXPECT_EQ(get_default_printer_name(), "Ink jet");

    EXPECT_EQ(print_file("Laser", dir.file("doc.ps"), "LPRINT"), "");
    fake.refuse_jobs("out of paper");
    EXPECT_EQ(print_file("Laser", dir.file("doc.ps"), "LPRINT"), "out of paper");
    // Two jobs were sent but the refused one is not recorded, so one remains. Its document is the
    // file's content, not its path.
    ASSERT_EQ(fake.jobs().size(), 1u);
    EXPECT_EQ(fake.jobs()[0].printer, "Laser");
    EXPECT_EQ(fake.jobs()[0].title, "LPRINT");
    EXPECT_EQ(fake.jobs()[0].document, "%!PS page");
}

TEST(Printers, ListTheServerQueuesItsDefaultAndPrintOnTheNamedOne) {
    PrivateCupsd cupsd({"first", "second"}, "second");
    if (!cupsd.running()) GTEST_SKIP() << "no private print server: " << cupsd.why_not();
    TempDir dir;
    dir.write("doc.ps", "%!PS\n(HELLO) show showpage\n");

    EXPECT_EQ(get_available_printer_names(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(get_default_printer_name(), "second");
    EXPECT_EQ(print_file("first", dir.file("doc.ps"), "LPRINT"), "");
    // The server has no queue of this name, so the call gives an error and leaves no job behind.
    // That is why one job is expected below after two calls.
    EXPECT_NE(print_file("gone", dir.file("doc.ps"), "LPRINT"), "");

    const auto jobs = cupsd.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "first");
    EXPECT_EQ(jobs[0].title, "LPRINT");
    EXPECT_EQ(jobs[0].document, "%!PS\n(HELLO) show showpage\n");

    // Once the server is gone, the list and the default name just turn empty. Only print_file says
    // that something went wrong.
    cupsd.stop();
    EXPECT_TRUE(get_available_printer_names().empty());
    EXPECT_EQ(get_default_printer_name(), "");
    EXPECT_NE(print_file("first", dir.file("doc.ps"), "LPRINT"), "");
}

// A server that takes the connection and never answers holds each call
// for about the time-out of ours, not for libcups' own (much longer) one.
TEST(Printers, AServerThatDoesNotAnswerHoldsACallForAboutASecond) {
    TempDir dir;
    const std::string path = dir.file("silent.sock");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one byte short of the array, and the structure was zeroed, so the path always
    // ends in a NUL.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing ever calls accept(): the kernel completes connections from the backlog, so a client
    // can connect and send but gets no reply. The abandoned connections stay queued, and the
    // backlog leaves room for several.
    ASSERT_EQ(listen(listener, 8), 0);

    const char* previous = std::getenv("CUPS_SERVER");
    // The value is copied because setenv may invalidate the pointer getenv returned. Later
    // `previous` is only tested for null.
    const std::string saved = previous ? previous : "";
    setenv("CUPS_SERVER", path.c_str(), 1);
    // A null name sends libcups back to its default server, which it takes from CUPS_SERVER, so
    // this has to follow the setenv.
    cupsSetServer(nullptr);
    dir.write("doc.ps", "%!PS");
    // Each lambda returns true when its call failed as expected: an empty list, an empty name or a
    // non-empty error text.
    for (const auto& [name, call] : std::vector<std::pair<std::string, std::function<bool()>>>{
             {"printer list", [] { return get_available_printer_names().empty(); }},
             {"default printer", [] { return get_default_printer_name().empty(); }},
             {"job", [&] { return !print_file("first", dir.file("doc.ps"), "LPRINT").empty(); }},
         }) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(call()) << name;
        const auto held = std::chrono::steady_clock::now() - start;
        EXPECT_LT(held, 3 * kPrintServerTimeout) << name;
        std::printf("%s with a silent server: %.0f ms\n", name.c_str(),
                    std::chrono::duration<double, std::milli>(held).count());
    }
    // A variable that was unset must become unset again, as an empty value is not the same thing.
    if (previous) {
        setenv("CUPS_SERVER", saved.c_str(), 1);
    } else {
        unsetenv("CUPS_SERVER");
    }
    cupsSetServer(nullptr);
    close(listener);
}

}  // namespace
}  // namespace vontra
