/*
 * Turns sound messages into JSON lines and writes them to a file held open for the life of the
 * log. record() measures the time since construction, has the static json_line() build the text,
 * and writes it under the mutex.
 */
#include "speech/sound_log.h"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace vontra {

namespace {

void put_tone(nlohmann::ordered_json& j, const msg::SoundParams& params) {
    j["frequencies"] = params.frequencies;
    j["length"] = params.length_ms;
    j["shape"] = params.shape;
}

}  // namespace

SoundLog::SoundLog(const std::string& path) : start_(std::chrono::steady_clock::now()) {
    if (!path.empty()) file_ = std::fopen(path.c_str(), "w");
}

SoundLog::~SoundLog() {
    if (file_) std::fclose(file_);
}

std::shared_ptr<SoundLog> SoundLog::from_environment() {
    const char* path = std::getenv(kSoundLogVariable);
    if (!path || !*path) return nullptr;
    return std::make_shared<SoundLog>(path);
}

std::string SoundLog::json_line(const SoundMessage& message, double seconds) {
    nlohmann::ordered_json j;
    // Rounds to whole milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235.
    j["t"] = std::round(seconds * 1000.0) / 1000.0;
    j["kind"] = message_kind(message);
    // A kind without a branch here, such as BEEP, gets only `t`, `kind` and `event`.
    if (auto* m = std::get_if<msg::SOUND>(&message)) {
        put_tone(j, m->params);
    } else if (auto* m = std::get_if<msg::SOUND_THEN_TTS>(&message)) {
        put_tone(j, m->params);
        j["text"] = m->text;
    } else if (auto* m = std::get_if<msg::CLICK>(&message)) {
        j["number"] = m->number;
        // None: an interface click, which cuts speech.
        j["pitch"] = m->pitch_period ? nlohmann::ordered_json(*m->pitch_period) : nlohmann::ordered_json(nullptr);
    } else if (auto* m = std::get_if<msg::PLAY_ECHO>(&message)) {
        j["sound"] = m->sound_name;
    }
    j["event"] = completion_event(message) != nullptr;
    // Invalid UTF-8 becomes the replacement character. The default handler would throw, and as
    // SoundWorker records a message before playing it, that sound would be lost.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void SoundLog::record(const SoundMessage& message) {
    if (!file_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string line = json_line(message, seconds);
    line.push_back('\n');
    // The line is built before the lock, so lines from several threads stay whole but may land
    // slightly out of `t` order.
    std::lock_guard<std::mutex> lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

}  // namespace vontra
