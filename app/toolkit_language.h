// The toolkit's own language, for the texts it translates itself.
#pragma once

#include <filesystem>
#include <string>

namespace vontra {

// Sets the toolkit's translations to the language of `code` ("cs", "en",
// "es", "sk"; any other is English) with the program's catalog from
// `locale_dir`. Only the toolkit's catalogs change: the C locale is left
// alone, so number formatting never follows it. Installed as the language
// unit's toolkit hook.
void apply_toolkit_language(const std::string& code, const std::filesystem::path& locale_dir);

}  // namespace vontra
