/*
 * Checks which environment variable decides the settings folder and that asking for the folder
 * also creates it. The environment is shared by the whole process, so the old values are saved
 * first and restored at the end.
 */
#include "core/user_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using vontra::testing::TempDir;

TEST(BaseConfigDir, FollowsAppDataElseXdgConfigHomeAndIsCreated) {
    TempDir dir;
    const char* old_appdata = std::getenv("APPDATA");
    // The value is copied because a later setenv may invalidate the pointer getenv returned.
    const std::optional<std::string> saved_appdata = old_appdata ? std::optional<std::string>(old_appdata) : std::nullopt;
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved_xdg = old_xdg ? std::optional<std::string>(old_xdg) : std::nullopt;

    setenv("APPDATA", dir.file("appdata").c_str(), 1);
    EXPECT_EQ(vontra::get_base_config_dir(), dir.file("appdata/Kelbin/VontraBasicInterpreter"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("appdata/Kelbin/VontraBasicInterpreter")));

    // APPDATA comes first, so it must be gone before the other variable can count.
    unsetenv("APPDATA");
    setenv("XDG_CONFIG_HOME", dir.file("xdg").c_str(), 1);
    EXPECT_EQ(vontra::get_base_config_dir(), dir.file("xdg/Kelbin/VontraBasicInterpreter"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("xdg/Kelbin/VontraBasicInterpreter")));

    if (saved_appdata) setenv("APPDATA", saved_appdata->c_str(), 1);
    if (saved_xdg) {
        setenv("XDG_CONFIG_HOME", saved_xdg->c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
