/*
 * Gathers the pronunciation table and the Braille handler into one value, turning a failure to
 * load either into a warning text. The table reports failure through its error field and the
 * handler's constructor by throwing, hence the two different checks.
 */
#include "app/language_loading.h"

#include <exception>

#include "lang/lang.h"

namespace vontra {

LanguageData load_language_data(const std::string& lang, std::shared_ptr<SoundQueue> sound_queue,
                                BrailleInputHandler::FailureReport report_braille_failure) {
    LanguageData data;

    const auto pronunciation_path = get_language_file_path("pronunciation", lang);
    auto table = load_pronunciation_table(pronunciation_path);
    if (table.error) {
        data.warnings.push_back(lang::format_message(
            _("WARNING: Cannot load pronunciation file (%(path)s): %(error)s"),
            lang::NamedArgs{{"path", pronunciation_path.string()}, {"error", *table.error}}));
    } else {
        // Taken over only on success; after an error the map keeps its default, empty state.
        data.pronunciation_map = std::move(table.map);
    }

    const auto braille_path = get_language_file_path("braille", lang);
    try {
        // If the constructor throws, both moved arguments may already be spent, so the substitute
        // handler built below takes neither.
        data.braille_handler = std::make_unique<BrailleInputHandler>(braille_path, std::move(sound_queue),
                                                                     std::move(report_braille_failure));
    } catch (const std::exception& e) {
        data.warnings.push_back(
            lang::format_message(_("WARNING: Cannot load braille file (%(path)s): %(error)s"),
                                 lang::NamedArgs{{"path", braille_path.string()}, {"error", e.what()}}));
        // No key handler has to check for a missing handler.
        data.braille_handler = std::make_unique<BrailleInputHandler>();
    }
    return data;
}

}  // namespace vontra
