// The program held twice: as program_lines, and as the tokenised image in
// emulated memory from PROGRAM_RAM_BASE that PEEK reads, POKE changes and the
// .bas writer copies.
#include <algorithm>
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
    const long long number = *line.line_number;
    // A line the image cannot number is refused before it is stored: kept,
    // it would fail every later line entry and every run until deleted.
    // Deleting one (the number alone) still works.
    if (!line.tokens.empty() && (number < 0 || number > MAX_LINE_NUMBER))
        throw ValueError(_f("Line number %s is outside the range 0-65535.", number));
    const bool stored = !line.tokens.empty();
    {
        std::lock_guard<std::mutex> lock(program_lines_lock);
        if (!stored) {
            program_lines.erase(number);
        } else {
            // Tokenised once, here: the image is written from these bytes.
            VontraBasicLine kept = line;
            if (!kept.raw_line) kept.raw_line = tokenize_line_tokens_to_bytes(kept.tokens);
            program_lines.insert_or_assign(number, std::move(kept));
        }
    }
    // The line numbers change in one place only.
    auto at = std::lower_bound(_sorted_line_numbers.begin(), _sorted_line_numbers.end(), number);
    const bool listed = at != _sorted_line_numbers.end() && *at == number;
    if (stored && !listed) _sorted_line_numbers.insert(at, number);
    if (!stored && listed) _sorted_line_numbers.erase(at);
    ++_program_version;
    if (!_rewrite_image_record(number)) _sync_program_to_memory_map();
}

std::array<std::uint8_t, 2> VontraInterpreter::_le16(long long n) { return to_le16(n); }

int VontraInterpreter::_peek16(long long address) const {
    return memory_map->peek(address) + 256 * memory_map->peek(address + 1);
}

bool VontraInterpreter::_is_program_ram_address(long long address) const {
    return _program_ram_end_exclusive && address >= PROGRAM_RAM_BASE && address < *_program_ram_end_exclusive;
}

namespace {

constexpr size_t RECORD_HEAD = 4;  // the next address and the line number

long long record_line_number(const Bytes& image, size_t offset) { return image[offset + 2] | (image[offset + 3] << 8); }

void put_le16(Bytes& image, size_t offset, long long n) {
    const auto pair = to_le16(n);
    image[offset] = pair[0];
    image[offset + 1] = pair[1];
}

}  // namespace

void VontraInterpreter::_forget_program_image() {
    _program_image.clear();
    _program_image_records.clear();
    _program_image_changes.reset();
}

void VontraInterpreter::_sync_program_to_memory_map() {
    if (!memory_map) return;
    _forget_program_image();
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
    std::vector<std::uint32_t> offsets;
    offsets.reserve(records.size());
    long long address = PROGRAM_RAM_BASE;
    for (const auto& [number, body] : records) {
        offsets.push_back(static_cast<std::uint32_t>(image.size()));
        address += static_cast<long long>(body->size()) + 5;
        append_le16(image, address);  // the last record's next address is the end marker's
        append_le16(image, number);
        image.insert(image.end(), body->begin(), body->end());
        image.push_back(0x00);
    }
    image.insert(image.end(), {0x00, 0x00});

    _program_image_changes = memory_map->poke_block(PROGRAM_RAM_BASE, image);
    _program_image = std::move(image);
    _program_image_records = std::move(offsets);
    _program_ram_valid = true;
    _program_ram_dirty = false;
    _program_ram_end_exclusive = PROGRAM_RAM_BASE + static_cast<long long>(_program_image.size());
}

bool VontraInterpreter::_rewrite_image_record(long long number) {
    // Only over the image this interpreter wrote last, while nothing else
    // has changed the memory since: then the records before the line's
    // place are in memory as they are here.
    if (!memory_map || !_program_image_changes || !_program_ram_valid || _program_ram_dirty || program_lines.empty())
        return false;
    Bytes& image = _program_image;
    std::vector<std::uint32_t>& records = _program_image_records;
    const auto place = std::lower_bound(records.begin(), records.end(), number, [&](std::uint32_t offset, long long n) {
        return record_line_number(image, offset) < n;
    });
    const size_t index = static_cast<size_t>(place - records.begin());
    const bool existed = place != records.end() && record_line_number(image, *place) == number;
    const size_t end_marker = image.size() - 2;
    const size_t start = place != records.end() ? *place : end_marker;
    const size_t old_size = !existed ? 0 : (index + 1 < records.size() ? records[index + 1] : end_marker) - start;

    Bytes record;
    const auto line = program_lines.find(number);
    if (line != program_lines.end()) {
        if (!line->second.raw_line) return false;
        const Bytes& body = *line->second.raw_line;
        record.reserve(body.size() + RECORD_HEAD + 1);
        append_le16(record, 0);  // the next address, set below
        append_le16(record, number);
        record.insert(record.end(), body.begin(), body.end());
        record.push_back(0x00);
    }
    const long long delta = static_cast<long long>(record.size()) - static_cast<long long>(old_size);
    if (PROGRAM_RAM_BASE + static_cast<long long>(image.size()) + delta > MEMORY_END) {
        // The line is stored all the same; the image in memory stays as it
        // was, and the next change writes it whole again.
        _forget_program_image();
        throw ValueError(_("Program is too large to fit into memory map at address 257."));
    }

    // The record is replaced in place; every record after it moves by
    // delta, and so do their next addresses. The records before it keep
    // theirs: each points at its own end.
    const auto splice = image.begin() + static_cast<std::ptrdiff_t>(start);
    if (record.size() >= old_size) {
        std::copy(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(old_size), splice);
        image.insert(splice + static_cast<std::ptrdiff_t>(old_size),
                     record.begin() + static_cast<std::ptrdiff_t>(old_size), record.end());
    } else {
        std::copy(record.begin(), record.end(), splice);
        image.erase(splice + static_cast<std::ptrdiff_t>(record.size()),
                    splice + static_cast<std::ptrdiff_t>(old_size));
    }
    if (existed && record.empty()) {
        records.erase(place);
    } else if (!existed && !record.empty()) {
        records.insert(place, static_cast<std::uint32_t>(start));
    }
    const size_t first_moved = record.empty() ? index : index + 1;
    for (size_t i = first_moved; i < records.size(); ++i)
        records[i] = static_cast<std::uint32_t>(static_cast<long long>(records[i]) + delta);
    const auto next_address = [&](size_t i) {
        return PROGRAM_RAM_BASE + static_cast<long long>(i + 1 < records.size() ? records[i + 1] : image.size() - 2);
    };
    const size_t fixed_end = delta == 0 ? std::min(index + 1, records.size()) : records.size();
    for (size_t i = index; i < fixed_end; ++i) put_le16(image, records[i], next_address(i));

    // Written from the changed record on: to the end when the records
    // after it moved, else the record alone.
    const size_t written = delta == 0 ? record.size() : image.size() - start;
    const auto changes = memory_map->poke_block(PROGRAM_RAM_BASE + static_cast<long long>(start),
                                                ByteView(image).subspan(start, written), _program_image_changes);
    if (!changes) return false;  // the memory changed meanwhile: written whole
    _program_image_changes = changes;
    _program_ram_end_exclusive = PROGRAM_RAM_BASE + static_cast<long long>(image.size());
    return true;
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
