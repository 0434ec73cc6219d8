// The sound log: with VONTRA_SOUND_LOG naming a file, the sound worker
// writes every message it takes there, one JSON object a line (`t` seconds
// since the log was opened, `kind`, and the message's parameters), so that a
// whole session can be checked by its cues as the speech log checks it by
// its speech. Without the variable there is no log and nothing is done.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "core/messages.h"

namespace vontra {

// The environment variable that names the sound log.
inline constexpr const char* kSoundLogVariable = "VONTRA_SOUND_LOG";

class SoundLog {
public:
    // Opens `path` afresh; a file that cannot be opened gives a log that
    // writes nothing.
    explicit SoundLog(const std::string& path);
    ~SoundLog();
    SoundLog(const SoundLog&) = delete;
    SoundLog& operator=(const SoundLog&) = delete;

    // The log that VONTRA_SOUND_LOG names; none when it is unset or empty.
    static std::shared_ptr<SoundLog> from_environment();

    // Any thread: writes one line for `message`.
    void record(const SoundMessage& message);
    bool is_open() const { return file_ != nullptr; }

    // The line (without its line feed) of `message` taken `seconds` after
    // the log was opened.
    static std::string json_line(const SoundMessage& message, double seconds);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace vontra
