// The online program catalog as a command (File > Program catalog, Ctrl+K,
// the start screen "catalog" and the first-start question's Yes): the
// catalog dialog, downloading the chosen program and opening it in the
// editor and the interpreter. The window owns one CatalogController and
// forwards on_open_program_database to it.
//
// Not built yet: the catalog. Meanwhile the command ends at once, and as a
// start screen it lets the command loop go on. GUI thread.
#pragma once

#include "core/sync.h"

namespace vontra {

class CatalogController {
public:
    struct Dependencies {
        // Set when the catalog closes (it may be the start screen).
        EventPtr startup_done_event;
    };

    explicit CatalogController(Dependencies deps);
    CatalogController(const CatalogController&) = delete;
    CatalogController& operator=(const CatalogController&) = delete;

    // Runs the catalog modally.
    void on_open_program_database();

private:
    Dependencies deps_;
};

}  // namespace vontra
