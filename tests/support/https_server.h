// A local HTTPS server for network tests (tests/support/https_server.py) and
// the certificates it needs. Nothing leaves 127.0.0.1: the certificates are
// made for the test process by openssl in a temporary folder, the server
// listens on a free port of 127.0.0.1 and ends with its owner.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

extern char** environ;

namespace vontra::testing {

namespace detail {

// Starts `args` (found on the PATH) with its standard output on `stdout_fd`
// (or /dev/null for -1) and its standard error on /dev/null; its pid or -1.
inline pid_t spawn_program(const std::vector<std::string>& args, int stdout_fd = -1) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdout_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs `args` to its end; true when it exited with 0.
inline bool run_program(const std::vector<std::string>& args) {
    const pid_t pid = spawn_program(args);
    if (pid < 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace detail

// The certificates of the test process, made once on first use:
// - `ca`: the test CA, the one a test's program folder trusts;
// - `server_cert`/`server_key`: by the test CA for IP:127.0.0.1 and DNS:localhost;
// - `rogue_cert`/`rogue_key`: for the same names by another CA (`rogue_ca`);
// - `other_host_cert`/`other_host_key`: by the test CA for another host only.
struct TestCertificates {
    std::filesystem::path ca, server_cert, server_key;
    std::filesystem::path rogue_ca, rogue_cert, rogue_key;
    std::filesystem::path other_host_cert, other_host_key;

    static const TestCertificates& get() {
        static TempDir dir;
        static const TestCertificates certs = make(dir);
        return certs;
    }

private:
    static TestCertificates make(const TempDir& dir) {
        dir.write("openssl.cnf",
                  "[req]\n"
                  "distinguished_name = dn\n"
                  "prompt = no\n"
                  "[dn]\n"
                  "CN = Vontra Test\n"
                  "[ca_ext]\n"
                  "basicConstraints = critical, CA:TRUE\n"
                  "keyUsage = critical, keyCertSign, cRLSign\n"
                  "subjectKeyIdentifier = hash\n"
                  "[server_ext]\n"
                  "basicConstraints = CA:FALSE\n"
                  "keyUsage = critical, digitalSignature\n"
                  "extendedKeyUsage = serverAuth\n"
                  "subjectAltName = IP:127.0.0.1, DNS:localhost\n"
                  "[other_host_ext]\n"
                  "basicConstraints = CA:FALSE\n"
                  "keyUsage = critical, digitalSignature\n"
                  "extendedKeyUsage = serverAuth\n"
                  "subjectAltName = DNS:other-host.invalid\n");
        const std::string cnf = dir.file("openssl.cnf");
        const auto key_args = [](const std::string& key) {
            return std::vector<std::string>{"-newkey", "ec",      "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                            "-nodes",  "-keyout", key};
        };
        const auto make_ca = [&](const std::string& name, const std::string& cn) {
            std::vector<std::string> args{
                "openssl", "req",   "-x509",     "-new",  "-config", cnf,    "-extensions",
                "ca_ext",  "-subj", "/CN=" + cn, "-days", "7",       "-out", dir.file(name + ".pem")};
            const auto k = key_args(dir.file(name + ".key"));
            args.insert(args.end(), k.begin(), k.end());
            return detail::run_program(args);
        };
        int serial = 1;
        const auto make_leaf = [&](const std::string& name, const std::string& ca, const std::string& extensions) {
            std::vector<std::string> request{
                "openssl", "req", "-new", "-config", cnf, "-subj", "/CN=" + name, "-out", dir.file(name + ".csr")};
            const auto k = key_args(dir.file(name + ".key"));
            request.insert(request.end(), k.begin(), k.end());
            return detail::run_program(request) &&
                   detail::run_program({"openssl", "x509", "-req", "-in", dir.file(name + ".csr"), "-CA",
                                        dir.file(ca + ".pem"), "-CAkey", dir.file(ca + ".key"), "-set_serial",
                                        std::to_string(serial++), "-days", "7", "-extfile", cnf, "-extensions",
                                        extensions, "-out", dir.file(name + ".pem")});
        };
        if (!make_ca("ca", "Vontra Test CA") || !make_ca("rogue_ca", "Vontra Rogue CA") ||
            !make_leaf("server", "ca", "server_ext") || !make_leaf("rogue", "rogue_ca", "server_ext") ||
            !make_leaf("other_host", "ca", "other_host_ext")) {
            throw std::runtime_error("openssl could not make the test certificates");
        }
        const auto& p = dir.path();
        return {p / "ca.pem",    p / "server.pem", p / "server.key",     p / "rogue_ca.pem",
                p / "rogue.pem", p / "rogue.key",  p / "other_host.pem", p / "other_host.key"};
    }
};

// The certificate a server presents.
enum class ServerCertificate { trusted, rogue, other_host };

// One running tests/support/https_server.py; it ends with this object.
class TestHttpsServer {
public:
    struct Options {
        bool plain = false;  // HTTP without TLS
        ServerCertificate certificate = ServerCertificate::trusted;
    };

    TestHttpsServer() : TestHttpsServer(Options{}) {}
    explicit TestHttpsServer(Options options) : plain_(options.plain) {
        set_routes(nlohmann::json::object());
        dir_.write("requests.jsonl", "");
        std::vector<std::string> args{"python3",  VONTRA_SOURCE_DIR "/tests/support/https_server.py",
                                      "--routes", dir_.file("routes.json"),
                                      "--log",    dir_.file("requests.jsonl")};
        if (plain_) {
            args.push_back("--plain");
        } else {
            const auto [cert, key] = certificate_files(options.certificate);
            args.insert(args.end(), {"--cert", cert.string(), "--key", key.string()});
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the test server");
        pid_ = detail::spawn_program(args, fds[1]);
        close(fds[1]);
        if (pid_ > 0) port_ = read_port(fds[0]);
        close(fds[0]);
        if (port_ <= 0) {
            stop();
            throw std::runtime_error("the test server did not start");
        }
    }
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;
    ~TestHttpsServer() { stop(); }

    int port() const { return port_; }
    // "https://127.0.0.1:PORT" (http:// for a plain server) followed by `path`.
    std::string url(std::string_view path = "") const {
        return (plain_ ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(port_) + std::string(path);
    }

    // Replaces the routes (see https_server.py); they hold from the next request.
    void set_routes(const nlohmann::json& routes) const { dir_.write("routes.json", routes.dump()); }

    // Forgets the requests logged so far.
    void clear_requests() const { dir_.write("requests.jsonl", ""); }

    // Every request so far, in arrival order, as the server logged it.
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> out;
        std::istringstream in(dir_.read("requests.jsonl"));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        }
        return out;
    }

private:
    static std::pair<std::filesystem::path, std::filesystem::path> certificate_files(ServerCertificate which) {
        const auto& c = TestCertificates::get();
        switch (which) {
            case ServerCertificate::rogue: return {c.rogue_cert, c.rogue_key};
            case ServerCertificate::other_host: return {c.other_host_cert, c.other_host_key};
            case ServerCertificate::trusted: break;
        }
        return {c.server_cert, c.server_key};
    }

    // The first line of the server's output: its port; 0 when it did not
    // come within a generous bound or the server ended.
    static int read_port(int fd) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return 0;
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return 0;
            char buffer[64];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return 0;
            line.append(buffer, static_cast<size_t>(n));
        }
        try {
            return std::stoi(line);
        } catch (const std::exception&) {
            return 0;
        }
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

    TempDir dir_;
    bool plain_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace vontra::testing
