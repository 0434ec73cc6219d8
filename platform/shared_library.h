// A system library opened when it is first needed instead of at start. For
// the libraries few sessions use that hold megabytes once mapped: libcups
// (which brings GnuTLS and Kerberos) for printing, OpenSSL's libcrypto for
// the installer's checksum. A library once opened stays open until the
// process ends: these register handlers and threads that closing would
// leave dangling.
//
//     static const SharedLibrary library("libcups.so.2");
//     auto* connect = library.function<decltype(httpConnect2)>("httpConnect2");
//     if (!connect) ...  // the library or the function is missing
#pragma once

#include <string>

namespace vontra {

class SharedLibrary {
public:
    // Opens `soname` through the system's loader, as linking to it would.
    explicit SharedLibrary(const char* soname);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // The loader's words when the library could not be opened.
    const std::string& error() const { return error_; }

    // The function `name` as `Function*`; null when the library is not
    // loaded or lacks it.
    template <typename Function>
    Function* function(const char* name) const {
        return reinterpret_cast<Function*>(symbol(name));
    }

private:
    void* symbol(const char* name) const;

    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace vontra
