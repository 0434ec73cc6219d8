/*
 * Fills a VoiceSettings key by key, with the same fallbacks as the struct's own initialisers;
 * without a stored voice_name the current voice is kept.
 */
#include "core/settings_access.h"

namespace vontra {

VoiceSettings voice_settings_of(const SettingsAccess& settings) {
    VoiceSettings voice;
    voice.voice_enabled = settings.get_bool("voice_enabled", true);
    voice.voice_name = settings.get_optional_string("voice_name");
    voice.voice_rate = settings.get_int("voice_rate", 10);
    voice.voice_pitch = settings.get_int("voice_pitch", 10);
    voice.voice_volume = settings.get_int("voice_volume", 100);
    return voice;
}

}  // namespace vontra
