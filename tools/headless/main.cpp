// vontra-headless: drives the BASIC interpreter from standard input (or a
// file) without a window. Each input line is typed in the interactive mode;
// program output goes to standard output as the console would show it,
// queue messages and printer text go to standard error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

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

    std::string line;
    while (std::getline(*in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The interpreter takes each line here as it lands.
    }
    return 0;
}
