// Writing mono 16-bit PCM WAV files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vontra::soundgen {

// The bytes of a RIFF WAV file holding `samples` at `rate`, one channel.
std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& samples, int rate);

// Writes the file atomically (write_file_atomically), so a reader never
// sees half a file. Returns false with `error` on failure.
bool write_wav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int rate, std::string& error);

}  // namespace vontra::soundgen
