// Loading the language data of the main window: the pronunciation table
// and the Braille handler of the current language.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/messages.h"
#include "input/braille_input_handler.h"
#include "lang/language_files.h"

namespace vontra {

struct LanguageData {
    PronunciationMap pronunciation_map;                  // empty when the table failed
    std::unique_ptr<BrailleInputHandler> braille_handler;  // never null: an empty one when it failed
    std::vector<std::string> warnings;                   // translated, one per failed file
};

// Loads both files for `lang` independently: a failed pronunciation table
// does not keep the Braille handler from being built. A Braille table that
// the handler refuses reaches `report_braille_failure`; one whose handler
// cannot be built gives a warning and an empty handler in its place.
LanguageData load_language_data(const std::string& lang, std::shared_ptr<SoundQueue> sound_queue,
                                BrailleInputHandler::FailureReport report_braille_failure = {});

}  // namespace vontra
