/*
 * Picks the text shown for a caught exception by testing its dynamic type.
 */
#include "basic/errors.h"

#include <new>

#include "lang/lang.h"

namespace vontra {

std::string error_message(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) return _("Out of memory.");
    return error.what();
}

}  // namespace vontra
