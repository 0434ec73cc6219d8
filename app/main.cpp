// The program entry: the language unit, the collation locale and the
// network layer (before any thread starts) come first, then the
// application object and the main loop.
#include <wx/app.h>

#include <cstdlib>

#include "app/app.h"
#include "lang/lang.h"
#include "lang/language_files.h"
#include "platform/server_address.h"

wxIMPLEMENT_APP_NO_MAIN(vontra::App);

int main(int argc, char** argv) {
    // The window draws nothing with OpenGL, but GTK probes for it at start
    // and the probe loads the software GL driver: some 45 MB held for the
    // whole run. A GDK_GL the user set is left as it is.
    setenv("GDK_GL", "disable", 0);
    lang::init_language_unit();
    vontra::_CZECH_LOCALE_OK = vontra::_init_czech_locale_for_sort();
    vontra::server::load_base_url();
    return wxEntry(argc, argv);
}
