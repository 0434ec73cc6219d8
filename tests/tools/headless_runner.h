// Test helper: runs the built vontra-headless with some input and captures
// its exit status, standard output and standard error.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// Turns one command-line session into plain values: the input goes to a file in a fresh temporary
// folder, the shell runs the program with its three streams redirected to files there, and these
// are read back once it has ended. The status is -1 unless the shell exited normally.
struct HeadlessResult {
    int status = -1;
    std::string out;
    std::string err;
};

using vontra::testing::read_whole_file;

inline HeadlessResult run_headless(const std::string& input, const std::vector<std::string>& args = {}) {
    char dir_template[] = "/tmp/vontra-headless-XXXXXX";
    std::string dir = mkdtemp(dir_template);
    std::string in_path = dir + "/in.txt", out_path = dir + "/out.txt", err_path = dir + "/err.txt";
    {
        // The inner scope closes the stream, so that the input is flushed before the shell opens
        // the file.
        std::ofstream f(in_path, std::ios::binary);
        f << input;
    }
    std::string cmd = std::string("'") + VONTRA_PROGRAM_DIR + "/vontra-headless'";
    // Quotes keep an argument with spaces whole; the argument itself must not contain a single
    // quote.
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " < '" + in_path + "' > '" + out_path + "' 2> '" + err_path + "'";
    HeadlessResult r;
    int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_whole_file(out_path);
    r.err = read_whole_file(err_path);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    rmdir(dir.c_str());
    return r;
}
