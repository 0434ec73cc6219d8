// The program held twice: as program_lines, and as the tokenised image in
// emulated memory from PROGRAM_RAM_BASE that PEEK reads, POKE changes and the
// .bas writer copies.
#include <exception>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "lang/lang.h"

namespace vontra {

namespace {

constexpr long long MEMORY_END = MemoryMap::MEMORY_SIZE;  // first address past the memory
constexpr long long LAST_RECORD_ADDRESS = MEMORY_END - 4;  // a record head needs 4 cells
constexpr size_t MAX_CHAIN_RECORDS = 50000;

}  // namespace

void VontraInterpreter::_replace_program_lines(std::map<long long, VontraBasicLine> lines) {
    {
        std::lock_guard<std::mutex> lock(program_lines_lock);
        program_lines = std::move(lines);
    }
    _program_lines_changed();
}

void VontraInterpreter::_collect_data_again() {
    data_values.clear();
    data_pointer = 0;
    _preprocess_data_statements();
}

void VontraInterpreter::load_program(const std::vector<VontraBasicLine>& lines) {
    std::map<long long, VontraBasicLine> installed;
    for (const VontraBasicLine& line : lines) {
        if (line.line_number) installed.insert_or_assign(*line.line_number, line);
    }
    _replace_program_lines(std::move(installed));
    _collect_data_again();
    _sync_program_to_memory_map();
}

void VontraInterpreter::_enter_program_line(const VontraBasicLine& line) {
    if (!line.line_number) return;
    // A line the image cannot number is refused before it is stored: kept,
    // it would fail every later line entry and every run until deleted.
    // Deleting one (the number alone) still works.
    if (!line.tokens.empty() && (*line.line_number < 0 || *line.line_number > MAX_LINE_NUMBER))
        throw ValueError(_f("Line number %s is outside the range 0-65535.", *line.line_number));
    {
        std::lock_guard<std::mutex> lock(program_lines_lock);
        if (line.tokens.empty()) {
            program_lines.erase(*line.line_number);
        } else {
            program_lines.insert_or_assign(*line.line_number, line);
        }
    }
    _program_lines_changed();
    _sync_program_to_memory_map();
}

std::array<std::uint8_t, 2> VontraInterpreter::_le16(long long n) { return to_le16(n); }

int VontraInterpreter::_peek16(long long address) const {
    return memory_map->peek(address) + 256 * memory_map->peek(address + 1);
}

bool VontraInterpreter::_is_program_ram_address(long long address) const {
    return _program_ram_end_exclusive && address >= PROGRAM_RAM_BASE && address < *_program_ram_end_exclusive;
}

void VontraInterpreter::_sync_program_to_memory_map() {
    if (!memory_map) return;
    if (program_lines.empty()) {
        // The image of a program that no longer exists must not be rebuilt
        // by a later POKE nor saved: the cells stay, the image is gone.
        _program_ram_valid = false;
        _program_ram_dirty = false;
        _program_ram_end_exclusive.reset();
        return;
    }

    long long total = 0;
    std::vector<std::pair<long long, const Bytes*>> records;
    std::vector<Bytes> tokenised;  // bodies of the lines without raw_line
    tokenised.reserve(program_lines.size());
    records.reserve(program_lines.size());
    for (const auto& [number, line] : program_lines) {
        const Bytes* body = nullptr;
        if (line.raw_line) {
            body = &*line.raw_line;
        } else {
            tokenised.push_back(tokenize_line_tokens_to_bytes(line.tokens));
            body = &tokenised.back();
        }
        records.emplace_back(number, body);
        total += static_cast<long long>(body->size()) + 5;
    }
    if (PROGRAM_RAM_BASE + total + 2 > MEMORY_END)
        throw ValueError(_("Program is too large to fit into memory map at address 257."));

    Bytes image;
    image.reserve(static_cast<size_t>(total) + 2);
    long long address = PROGRAM_RAM_BASE;
    for (const auto& [number, body] : records) {
        address += static_cast<long long>(body->size()) + 5;
        append_le16(image, address);  // the last record's next address is the end marker's
        append_le16(image, number);
        image.insert(image.end(), body->begin(), body->end());
        image.push_back(0x00);
    }
    image.insert(image.end(), {0x00, 0x00});

    for (size_t offset = 0; offset < image.size(); ++offset)
        memory_map->poke(PROGRAM_RAM_BASE + static_cast<long long>(offset), image[offset]);
    _program_ram_valid = true;
    _program_ram_dirty = false;
    _program_ram_end_exclusive = PROGRAM_RAM_BASE + static_cast<long long>(image.size());
}

std::vector<TokenizedLine> VontraInterpreter::_read_tokenized_program_from_memory() const {
    std::vector<TokenizedLine> result;
    if (!memory_map) return result;
    // The end marker of the current image: records that lie inside the image
    // are delimited by their next address, like the records of a .bas file.
    const long long image_end = _program_ram_end_exclusive ? *_program_ram_end_exclusive - 2 : -1;
    long long address = PROGRAM_RAM_BASE;
    while (address <= LAST_RECORD_ADDRESS) {
        const long long next = _peek16(address);
        const long long line_number = _peek16(address + 2);
        if (next == 0) break;
        TokenizedLine line;
        line.line_number = line_number;
        const long long body_start = address + 4;
        if (body_start < next && next <= image_end) {
            for (long long p = body_start; p < next - 1; ++p)
                line.body.push_back(static_cast<std::uint8_t>(memory_map->peek(p)));
        } else {
            for (long long p = body_start; p < next; ++p) {
                const int byte = memory_map->peek(p);
                if (byte == 0) break;
                line.body.push_back(static_cast<std::uint8_t>(byte));
            }
        }
        result.push_back(std::move(line));
        address = next;
        if (result.size() > MAX_CHAIN_RECORDS) return {};
    }
    return result;
}

bool VontraInterpreter::_refresh_program_lines_from_memory_if_needed(bool update_editor) {
    if (!_program_ram_valid || !_program_ram_dirty) return false;
    std::vector<TokenizedLine> walked = _read_tokenized_program_from_memory();
    if (walked.empty()) return false;

    std::map<long long, VontraBasicLine> rebuilt;
    for (TokenizedLine& record : walked) {
        TokenList tokens = detokenize_line_bytes_to_tokens(record.body);
        rebuilt.insert_or_assign(record.line_number,
                                 VontraBasicLine(record.line_number, std::move(tokens), std::move(record.body)));
    }
    _replace_program_lines(std::move(rebuilt));
    _collect_data_again();
    _program_ram_dirty = false;

    if (update_editor && update_editor_callback) {
        try {
            update_editor_callback();
        } catch (...) {
            // The editor's redisplay is a courtesy; the program is rebuilt either way.
        }
    }
    return true;
}

Bytes VontraInterpreter::serialize_program() const {
    if (_program_ram_valid) {
        std::vector<TokenizedLine> walked;
        try {
            walked = _read_tokenized_program_from_memory();
        } catch (const std::exception&) {
            walked.clear();
        }
        if (!walked.empty()) return serialize_tokenized_program_lines(walked);
    }
    return serialize_program_lines(program_lines);
}

}  // namespace vontra
