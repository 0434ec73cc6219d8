// A system library opened when it is first needed instead of at start. For
// the libraries few sessions use that hold megabytes once mapped: libcups
// (which brings GnuTLS and Kerberos) for printing, OpenSSL's libcrypto for
// the installer's checksum. A library once opened stays open until the
// process ends: these register handlers and threads that closing would
// leave dangling.
//
// The calls a user makes form a table with one member per function, named
// as the function, bound once by library_calls:
//
//     #define CUPS_CALLS(X) X(httpConnect2) X(httpClose)
//     struct Cups { CUPS_CALLS(VONTRA_LIBRARY_CALL) };
//     const Cups* cups() {
//         return library_calls<Cups>("libcups.so.2", [](const SharedLibrary& library, Cups& calls) {
//             return true CUPS_CALLS(VONTRA_BIND_LIBRARY_CALL);
//         });
//     }
#pragma once

#include <optional>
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

// A member of a table of calls; and its binding, in a `bind` whose
// parameters are named `library` and `calls` as above.
#define VONTRA_LIBRARY_CALL(name) decltype(&::name) name = nullptr;
#define VONTRA_BIND_LIBRARY_CALL(name) &&(calls.name = library.function<decltype(::name)>(#name)) != nullptr

// The calls of `Table`, bound by `bind` (true when it found them all) from
// the library `soname`, which is opened on the first use; null when the
// library or one of the calls is missing. Bound once for each table.
template <typename Table, typename Bind>
const Table* library_calls(const char* soname, Bind bind) {
    static const std::optional<Table> calls = [&]() -> std::optional<Table> {
        static const SharedLibrary library(soname);
        Table table;
        if (!library.loaded() || !bind(library, table)) return std::nullopt;
        return table;
    }();
    return calls ? &*calls : nullptr;
}

}  // namespace vontra
