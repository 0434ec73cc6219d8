// vontra-headless: drives the BASIC interpreter from standard input (or a
// file) without a window. Each input line is typed in the interactive mode;
// program output goes to standard output as the console would show it,
// queue messages and printer text go to standard error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "basic/program_text.h"

namespace {

struct Options {
    bool unpaced = false;
    std::string programs_folder;
    std::string ram_file;
    std::string input_file;
};

void usage() {
    std::fprintf(stderr, "usage: vontra-headless [--unpaced] [--programs-folder DIR] [--ram FILE] [FILE]\n");
}

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--unpaced") {
            o.unpaced = true;
        } else if (a == "--programs-folder" && i + 1 < argc) {
            o.programs_folder = argv[++i];
        } else if (a == "--ram" && i + 1 < argc) {
            o.ram_file = argv[++i];
        } else if (a == "-h" || a == "--help") {
            usage();
            std::exit(0);
        } else if (!a.empty() && a[0] == '-') {
            usage();
            return false;
        } else if (o.input_file.empty()) {
            o.input_file = a;
        } else {
            usage();
            return false;
        }
    }
    return true;
}

// The typed program until the interpreter takes it over: a numbered line
// is stored (replacing one with the same number), a bare number deletes its
// line, and an unnumbered line is not run yet.
class LineStore {
public:
    void run_command(const std::string& text) {
        for (auto& line : vontra::text_to_lines(text)) {
            if (!line.line_number) continue;
            if (line.tokens.empty())
                lines_.erase(*line.line_number);
            else
                lines_[*line.line_number] = std::move(line);
        }
    }

private:
    std::map<long long, vontra::VontraBasicLine> lines_;
};

}  // namespace

int main(int argc, char** argv) {
    Options opts;
    if (!parse_options(argc, argv, opts)) return 2;

    std::ifstream file;
    std::istream* in = &std::cin;
    if (!opts.input_file.empty()) {
        file.open(opts.input_file);
        if (!file) {
            std::fprintf(stderr, "cannot open %s: %s\n", opts.input_file.c_str(), std::strerror(errno));
            return 2;
        }
        in = &file;
    }

    LineStore store;
    std::string line;
    while (std::getline(*in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        store.run_command(line);
    }
    return 0;
}
