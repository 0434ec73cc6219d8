// The first-start question: the spoken Yes/No box that offers the game
// set-up at the very first start (posted by the construction when no
// settings file existed). It is start-up logic of the application shell:
// its answers change the settings, open the catalog or the update offer.
#include "app/my_frame.h"

namespace vontra {

// The spoken question replaces this.
void MyFrame::_show_first_run_dialog() {}

}  // namespace vontra
