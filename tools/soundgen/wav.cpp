/*
 * Assembles a whole WAV image in memory, header first and then samples, and passes it to the
 * atomic writer in a single call. Integers are split by shifts, so the output is little-endian on
 * any host.
 */
#include "tools/soundgen/wav.h"

#include <string_view>
#include <system_error>

#include "core/atomic_file.h"

namespace vontra::soundgen {

namespace {

// Lowest byte first: 44100 (0xAC44) becomes 44 AC 00 00.
void put_u32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// `tag` needs at least four characters; a terminator is not written.
void put_tag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& samples, int rate) {
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + data_bytes);
    put_tag(b, "RIFF");
    // Counts what follows this field, the 44-byte header less 8, plus data: 2205 samples give 36 +
    // 4410 = 4446.
    put_u32(b, 36 + data_bytes);
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    put_u32(b, 16);
    put_u16(b, 1);  // PCM
    put_u16(b, 1);  // mono
    put_u32(b, static_cast<uint32_t>(rate));
    put_u32(b, static_cast<uint32_t>(rate) * 2);
    put_u16(b, 2);   // bytes a frame
    put_u16(b, 16);  // bits a sample
    put_tag(b, "data");
    put_u32(b, data_bytes);
    // The cast keeps the two's complement bits, so -2 is stored as FE FF.
    for (int16_t s : samples) put_u16(b, static_cast<uint16_t>(s));
    return b;
}

bool write_wav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int rate, std::string& error) {
    const std::vector<uint8_t> bytes = wav_bytes(samples, rate);
    try {
        write_file_atomically(path.string(),
                              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::system_error& failure) {
        // Other exception types, such as std::bad_alloc, pass through to the caller.
        error = failure.what();
        return false;
    }
    return true;
}

}  // namespace vontra::soundgen
