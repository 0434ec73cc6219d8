// Fuzz target of the tokenised program reader: any bytes as a .bas file and
// as one line body from the program image. Whatever is read must list, go
// back through both tokenisers and the writer, and read again.
#include <cstdint>
#include <cstdlib>
#include <map>

#include "basic/bas_format.h"
#include "basic/errors.h"
#include "basic/kamenicky.h"

using namespace vontra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView bytes(data, size);

    const BasParseResult result = parse_bas_bytes(bytes);
    std::map<long long, VontraBasicLine> program;
    for (const VontraBasicLine& line : result.lines_list) {
        (void)text_to_lines(line.to_text());
        (void)tokenize_line_tokens_to_bytes(line.tokens);
        program[*line.line_number] = line;
    }
    try {
        // A program written by the tokenising writer reads back line for line.
        const BasParseResult again = parse_bas_bytes(serialize_program_lines(program));
        if (again.lines_list.size() != program.size()) std::abort();
        auto it = program.begin();
        for (const VontraBasicLine& line : again.lines_list)
            if (line.line_number != (it++)->first) std::abort();
    } catch (const OverflowError&) {
        // Longer than a program part can be; the writer refuses it.
    }

    (void)detokenize_line_bytes_to_tokens(bytes);

    // The code page loses nothing.
    if (utf8_to_kamenicky(kamenicky_to_utf8(bytes)) != Bytes(bytes.begin(), bytes.end())) std::abort();
    return 0;
}
