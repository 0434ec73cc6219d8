// The program entry: the language unit and the collation locale come
// first, then the application object and the main loop.
#include <wx/app.h>

#include "app/app.h"
#include "lang/lang.h"
#include "lang/language_files.h"

wxIMPLEMENT_APP_NO_MAIN(vontra::App);

int main(int argc, char** argv) {
    lang::init_language_unit();
    vontra::_CZECH_LOCALE_OK = vontra::_init_czech_locale_for_sort();
    return wxEntry(argc, argv);
}
