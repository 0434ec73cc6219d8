#include "input/braille_input_handler.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "lang/json_error.h"

namespace vontra {

BrailleInputHandler::BrailleInputHandler(const std::filesystem::path& table_path,
                                         std::shared_ptr<SoundQueue> sound_queue)
    : sound_queue_(std::move(sound_queue)) {
    std::ifstream in(table_path, std::ios::binary);
    if (!in) throw std::runtime_error(std::strerror(errno));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::json table;
    try {
        table = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(json_error_text(e));
    }
    if (!table.is_object()) throw std::runtime_error("the table is not a JSON object");
    auto member = [&](const char* name) {
        auto it = table.find(name);
        if (it == table.end()) throw std::runtime_error(std::string("the table has no member '") + name + "'");
        return *it;
    };
    key_to_dot_map_ = member("key_to_dot_map");
    wx_key_map_ = member("wx_key_map");
    modes_ = member("modes");
    prefixes_ = member("prefixes");
}

}  // namespace vontra
