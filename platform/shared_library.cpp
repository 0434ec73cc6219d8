/*
 * Opens a system library with dlopen and finds its functions with dlsym, keeping the loader's
 * message when opening fails.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace vontra {

SharedLibrary::SharedLibrary(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) {
        const char* why = ::dlerror();
        error_ = why ? why : soname;
    }
}

void* SharedLibrary::symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

}  // namespace vontra
