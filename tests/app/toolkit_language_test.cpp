/*
 * Checks that the wx library's own message texts follow the program's language code while the C
 * library's numeric locale stays as it was.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

#include <wx/init.h>
#include <wx/translation.h>

#include "app/toolkit_language.h"

TEST(ToolkitLanguage, TranslatesTheToolkitsTextsWithoutTouchingTheCLocale) {
    wxInitializer toolkit;  // the catalog loader needs an application object
    ASSERT_TRUE(toolkit.IsOk());
    const std::filesystem::path locales = std::filesystem::path(VONTRA_PROGRAM_DIR) / "locales";
    const std::string numeric_before = std::setlocale(LC_NUMERIC, nullptr);
    const std::pair<const char*, const char*> cases[] = {
        {"cs", "Chyba"}, {"sk", "Chyba"}, {"es", "Error"}, {"en", "Error"}, {"de", "Error"},
    };
    for (const auto& [code, text] : cases) {
        vontra::apply_toolkit_language(code, locales);
        EXPECT_EQ(wxGetTranslation("Error").utf8_string(), text) << code;
        EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), numeric_before) << code;
    }
    // Drops the catalogs installed by the last case, so that later tests in the same process start
    // without translations.
    wxTranslations::Set(nullptr);
}
