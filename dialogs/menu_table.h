// The main window's menu bar as data: one row per item with its label,
// shortcut, help text, kind and the action it runs. The window appends and
// binds the whole bar from its table in one loop (app/frame_menu.cpp) and
// keeps the table, so that what the bar offers is written once; the
// spoken application menu lists the same commands.
//
// Labels and help texts are message ids (translated when the bar is built);
// shortcuts are shown after a tab and are the same in every language.
#pragma once

#include <functional>
#include <vector>

class wxMenu;
class wxMenuItem;

namespace vontra {

enum class MenuItemKind { command, radio, separator, submenu };

struct MenuItemSpec {
    MenuItemKind kind = MenuItemKind::command;
    const char* label = nullptr;     // message id
    const char* shortcut = nullptr;  // none: no shortcut shown
    const char* help = nullptr;      // message id; none: no help text
    // The command id; -1 (the toolkit's "any id"): one of its own.
    int id = -1;
    // What choosing the item does (command and radio items).
    std::function<void()> action{};
    // The items of a submenu.
    std::vector<MenuItemSpec> items{};
    // Where the window keeps the built item or submenu, when it needs it later.
    wxMenuItem** keep_item = nullptr;
    wxMenu** keep_menu = nullptr;
};

struct MenuSpec {
    const char* title = nullptr;  // message id, with its access key ("&File")
    std::vector<MenuItemSpec> items{};
    wxMenu** keep_menu = nullptr;
};

using MenuTable = std::vector<MenuSpec>;

}  // namespace vontra
