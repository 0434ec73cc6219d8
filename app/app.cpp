/*
 * Starts the program and gives any thread a way to report to the main window. OnInit settles
 * number format, folder and language before it builds the window. The `frame` pointer joins the
 * two halves: OnInit stores it once the constructor has returned, and notify_main_window_later
 * reads it only inside the posted call, on the GUI thread.
 */
#include "app/app.h"

#include <clocale>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/my_frame.h"
#include "app/startup.h"
#include "app/toolkit_language.h"
#include "basic/memory_map.h"
#include "core/user_folder.h"
#include "lang/lang.h"
#include "lang/language_files.h"

namespace vontra {

bool App::OnInit() {
    // The toolkit has set the C locale from the environment; numbers are
    // never formatted by it.
    std::setlocale(LC_NUMERIC, "C");

    enter_program_folder();

    std::string code = "cs";
    try {
        code = read_start_language(std::filesystem::path(get_base_config_dir()) / "settings.json");
    } catch (const std::exception&) {
        code = "cs";
    }
    // The hook is registered first, so it is already in place when the start language is set.
    lang::set_toolkit_language_hook(apply_toolkit_language);
    lang::set_language(code);

    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(argv[i].utf8_string());
    const bool post_update = has_post_update_flag(args);

    frame.store(new MyFrame(nullptr, wxString::FromUTF8(get_app_name()), post_update));
    return true;
}

void notify_main_window_later(std::string message) {
    if (!wxTheApp) return;
    wxTheApp->CallAfter([message = std::move(message)] {
        auto* app = dynamic_cast<App*>(wxTheApp);
        // A failed cast or a window not yet stored gives null, and the message is dropped.
        if (MyFrame* window = app ? app->frame.load() : nullptr) window->notify(message);
    });
}

}  // namespace vontra
