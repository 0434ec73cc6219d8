#include "app/toolkit_language.h"

#include <wx/intl.h>
#include <wx/translation.h>

namespace vontra {

void apply_toolkit_language(const std::string& code, const std::filesystem::path& locale_dir) {
    wxLanguage language = wxLANGUAGE_ENGLISH;
    if (code == "cs") language = wxLANGUAGE_CZECH;
    else if (code == "es") language = wxLANGUAGE_SPANISH;
    else if (code == "sk") language = wxLANGUAGE_SLOVAK;

    // A new translations object replaces (and frees) the previous one. The
    // toolkit's own catalog is not loaded; its texts are looked up in ours.
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage(language);
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(locale_dir.string()));
    translations->AddCatalog("vontra");
}

}  // namespace vontra
