/*
 * Checks the program image, the tokenised program laid out in the memory map from address 257, and
 * its agreement with program_lines in both directions. Loading or typing lines writes the image; a
 * changed cell inside it marks it dirty, and a refresh walks the records to rebuild the lines. A
 * record holds the address of the next one and the line number, both low byte first, then the body
 * and a zero byte; a next address of zero ends the chain. Saving copies a valid image and
 * otherwise tokenises the lines afresh.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/bas_format.h"
#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "basic/program_text.h"
#include "tests/basic/bytes_hex.h"
#include "tests/support/interpreter_internals.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/temp_dir.h"

using namespace vontra;
using vontra::test::hex;
using vontra::test::hex_bytes;
using vontra::testing::internals;

namespace {

// Each test works on an interpreter and a front end that share one memory map, so the tests can
// read and change the same cells the interpreter uses.
class ProgramStore : public ::testing::Test {
protected:
    ProgramStore() {
        // The map is in place before the callbacks are handed out, because the interpreter reaches
        // the memory through them.
        front.memory_map = std::make_shared<MemoryMap>(dir.file("ram.dat"));
        interp = std::make_unique<VontraInterpreter>(front.callbacks());
    }

    MemoryMap& memory() { return *front.memory_map; }
    // The given number of cells as hex text, so that an expected image can be written out byte by
    // byte.
    std::string cells(long long from, int count) {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(memory().peek(from + i)));
        return hex(bytes);
    }
    void load_text(const std::string& text) { interp->load_program(text_to_lines(text)); }
    // What the POKE statement does: write the cell, and rebuild the program
    // when the cell lies in the image.
    void poke_statement(long long address, int value) {
        memory().poke(address, value);
        if (internals(*interp).is_program_ram_address(address)) {
            internals(*interp).program_ram_dirty() = true;
            internals(*interp).refresh_program_lines_from_memory_if_needed(true);
        }
    }
    // Built from program_lines and not from memory, so it shows whether a change of the image
    // reached the program.
    std::string listing() {
        std::string text;
        for (const auto& [n, line] : interp->program_lines) text += line.to_text() + "\n";
        return text;
    }

    // Members are destroyed in reverse order, so the folder that holds ram.dat goes last, after
    // the interpreter and the front end.
    vontra::testing::TempDir dir;
    vontra::testing::RecordingFrontEnd front;
    std::unique_ptr<VontraInterpreter> interp;
};

// A line with no tokens, only the bytes of its body, for bodies that the text of a line would not
// give.
VontraBasicLine raw(long long number, const std::string& hex_body) {
    return VontraBasicLine(number, {}, hex_bytes(hex_body));
}

}  // namespace

TEST_F(ProgramStore, ImageLayoutCellByCell) {
    interp->load_program({VontraBasicLine(10, {std::string("END")})});
    // The record is six bytes long: next address 0x0107 = 263, line number 10, 0x80 for END, and
    // its zero byte. The last two zeros at 263 and 264 are the end of the chain, so the first
    // address after the image is 265.
    EXPECT_EQ(cells(257, 8), "07 01 0A 00 80 00 00 00");
    EXPECT_EQ(internals(*interp).program_ram_end_exclusive(), 265);
    EXPECT_TRUE(internals(*interp).program_ram_valid());
    EXPECT_FALSE(internals(*interp).program_ram_dirty());

    // Given out of order, laid out by line number, each record where the
    // previous one's next address points.
    load_text("20 PRINT 1\n10 END");
    EXPECT_EQ(cells(257, 7), "07 01 0A 00 80 00 0F");
    EXPECT_EQ(internals(*interp).peek16(257), 263);
    EXPECT_EQ(cells(263, 10), "0F 01 14 00 96 20 31 00 00 00");
    EXPECT_EQ(internals(*interp).program_ram_end_exclusive(), 273);
}

TEST_F(ProgramStore, ImageAddressRange) {
    EXPECT_FALSE(internals(*interp).is_program_ram_address(257));
    load_text("10 END");
    EXPECT_TRUE(internals(*interp).is_program_ram_address(257));
    // The two zeros that close the chain belong to the image as well.
    EXPECT_TRUE(internals(*interp).is_program_ram_address(264));
    EXPECT_FALSE(internals(*interp).is_program_ram_address(265));
    EXPECT_FALSE(internals(*interp).is_program_ram_address(256));
    interp->reset();
    // Reset gives up the address range but not the cells, so later POKEs there are ordinary memory
    // writes.
    EXPECT_FALSE(internals(*interp).is_program_ram_address(257));
    EXPECT_EQ(cells(257, 8), "07 01 0A 00 80 00 00 00") << "reset leaves the memory alone";
}

TEST_F(ProgramStore, SizeLimitAndOverflow) {
    // 65277 record bytes end the image at 65535.
    interp->load_program({VontraBasicLine(1, {}, Bytes(65272, 0x41))});
    EXPECT_EQ(internals(*interp).program_ram_end_exclusive(), 65536);
    EXPECT_EQ(memory().peek(65535), 0);
    EXPECT_EQ(memory().peek(65533), 0);
    EXPECT_EQ(memory().peek(65532), 0x41);

    interp->reset();
    // Emptied so that a size of zero afterwards proves that the failed load wrote no cell at all.
    memory().clear();
    try {
        // One byte more would put the last closing zero at 65536, outside the memory.
        interp->load_program({VontraBasicLine(1, {}, Bytes(65273, 0x41))});
        FAIL() << "no error";
    } catch (const ValueError& e) {
        EXPECT_STREQ(e.what(), "Program is too large to fit into memory map at address 257.");
    }
    EXPECT_EQ(memory().size(), 0u) << "nothing written";
    EXPECT_FALSE(internals(*interp).program_ram_valid());
    EXPECT_EQ(interp->program_lines.size(), 1u) << "the program is installed all the same";

    // The largest number that fits the two bytes of a record is 65535.
    EXPECT_THROW(interp->load_program({VontraBasicLine(65536, {std::string("END")})}), OverflowError);
    EXPECT_EQ(memory().size(), 0u);
}

TEST_F(ProgramStore, RawLineBytesAreWrittenUnchanged) {
    // The tokens say END while the raw bytes say PRINT with two blanks. The raw bytes win, so a
    // line keeps its exact spelling.
    VontraBasicLine line(10, {std::string("END")}, hex_bytes("96 20 20 31"));
    interp->load_program({line});
    EXPECT_EQ(cells(257, 11), "0A 01 0A 00 96 20 20 31 00 00 00");
}

TEST_F(ProgramStore, PokeIntoTheImageRebuildsTheProgram) {
    load_text("10 PRINT \"HELLO\"\n20 DATA 1,2");
    // Moved off zero so that the rebuild's reset of the pointer can be seen.
    interp->data_pointer = 2;
    // The body starts at 261 with the PRINT code, a blank and the quote, so 264 holds the H; 74 is
    // the code of J.
    poke_statement(264, 74);
    EXPECT_EQ(listing(), "10 PRINT \"JELLO\"\n20 DATA 1, 2\n");
    // A rebuilt line keeps the bytes read from the image as its raw line, so writing it again
    // doesn't alter them.
    EXPECT_EQ(hex(*interp->program_lines.at(10).raw_line), "96 20 22 4A 45 4C 4C 4F 22");
    EXPECT_EQ(interp->data_pointer, 0);
    EXPECT_EQ(interp->data_values, (std::vector<Value>{1.0, 2.0}));
    EXPECT_FALSE(internals(*interp).program_ram_dirty());
    EXPECT_EQ(front.calls("update_editor"), 1);

    // A POKE outside the image changes nothing of the program.
    poke_statement(*internals(*interp).program_ram_end_exclusive(), 65);
    EXPECT_EQ(front.calls("update_editor"), 1);
}

TEST_F(ProgramStore, ChainWalkLimits) {
    load_text("10 END");
    // Cells 257 and 258 zero: no line; the refresh changes nothing and tries again later.
    memory().poke(257, 0);
    memory().poke(258, 0);
    internals(*interp).program_ram_dirty() = true;
    EXPECT_TRUE(internals(*interp).read_tokenized_program_from_memory().empty());
    EXPECT_FALSE(internals(*interp).refresh_program_lines_from_memory_if_needed());
    // The mark stays set because no line could be read; the installed program is kept meanwhile.
    EXPECT_TRUE(internals(*interp).program_ram_dirty());
    EXPECT_EQ(interp->program_lines.size(), 1u);

    // A record pointing back at itself: the walk gives up after 50,000 lines.
    memory().poke(257, 1);
    memory().poke(258, 1);
    EXPECT_TRUE(internals(*interp).read_tokenized_program_from_memory().empty());
    EXPECT_FALSE(internals(*interp).refresh_program_lines_from_memory_if_needed());

    // A next address of 65533 ends the walk after that line.
    memory().poke(257, 0xFD);
    memory().poke(258, 0xFF);
    const auto walked = internals(*interp).read_tokenized_program_from_memory();
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(walked[0].line_number, 10);
}

TEST_F(ProgramStore, PackedConstantWithAZeroByteSurvivesTheImage) {
    // PRINT 5 as the machine stores it: the int constant 0F 05 00.
    interp->load_program({raw(10, "96 20 0F 05 00"), raw(20, "80")});
    // The record takes ten bytes and points to 0x010B = 267. The zero inside the constant looks
    // just like the end of a line, so only the next address tells where the body really stops.
    EXPECT_EQ(cells(257, 10), "0B 01 0A 00 96 20 0F 05 00 00");

    const auto walked = internals(*interp).read_tokenized_program_from_memory();
    ASSERT_EQ(walked.size(), 2u);
    // A walk that stopped at the first zero would lose the last byte of the constant.
    EXPECT_EQ(hex(walked[0].body), "96 20 0F 05 00");

    poke_statement(271, 0x82);  // line 20: END -> FOR
    EXPECT_EQ(hex(*interp->program_lines.at(10).raw_line), "96 20 0F 05 00");
    EXPECT_EQ(interp->program_lines.at(10).tokens, (TokenList{std::string("PRINT"), 5LL}));
    EXPECT_EQ(interp->program_lines.at(20).tokens, (TokenList{std::string("FOR")}));
    // The first 21 bytes of the file: C2, the length 0x0012 = 18, then records of ten and six
    // bytes and the two closing zeros.
    EXPECT_EQ(hex(interp->serialize_program()).substr(0, 62),
              "C2 12 00 0B 01 0A 00 96 20 0F 05 00 00 11 01 14 00 82 00 00 00");
}

TEST_F(ProgramStore, AnEmptiedProgramLeavesNoImageBehind) {
    load_text("10 PRINT \"HELLO\"");
    // A line number with nothing after it deletes that line.
    internals(*interp).enter_program_line(text_to_lines("10")[0]);
    EXPECT_TRUE(interp->program_lines.empty());
    EXPECT_FALSE(internals(*interp).program_ram_valid());
    EXPECT_FALSE(internals(*interp).is_program_ram_address(264));
    poke_statement(264, 74);
    EXPECT_TRUE(interp->program_lines.empty()) << "the deleted line must not come back";
    EXPECT_EQ(hex(interp->serialize_program()), "C2 00 00");
    EXPECT_EQ(memory().peek(261), 0x96) << "the cells themselves are kept";

    // The same through load_program with no lines.
    load_text("10 END");
    interp->load_program({});
    EXPECT_FALSE(internals(*interp).program_ram_valid());
    EXPECT_TRUE(interp->data_values.empty());
}

TEST_F(ProgramStore, ShrinkingKeepsTheOldTailOutOfTheImage) {
    load_text("10 PRINT 1\n20 PRINT 2\n30 PRINT 3");
    load_text("10 PRINT 1");
    // One record of eight bytes and the two closing zeros: 257 + 10.
    EXPECT_EQ(internals(*interp).program_ram_end_exclusive(), 267);
    EXPECT_FALSE(internals(*interp).is_program_ram_address(271)) << "the old line 20";
    // The cell that held the 2 of the old PRINT 2; it now lies beyond the image.
    poke_statement(271, 0x31);
    EXPECT_EQ(listing(), "10 PRINT 1\n");
}

TEST_F(ProgramStore, LinesTypedOneByOneKeepTheImageCurrent) {
    // The order covers a line put in front, a replacement, an insertion and a deletion, so the
    // records have to move both ways.
    for (const char* typed : {"20 END", "10 PRINT 1", "20 STOP", "15 PRINT 2", "15"})
        internals(*interp).enter_program_line(text_to_lines(typed)[0]);
    EXPECT_EQ(listing(), "10 PRINT 1\n20 STOP\n");
    EXPECT_EQ(cells(257, 15), "09 01 0A 00 96 20 31 00 0F 01 14 00 90 00 00");
    EXPECT_EQ(cells(271, 2), "00 00");
}

TEST_F(ProgramStore, EachTypedLineLeavesTheImageAWholeWriteWouldGive) {
    // A line entry rewrites the image from its own record on; after every
    // entry the image must be the one the whole program writes afresh.
    const auto image_of = [](const std::string& program) {
        // A map of its own, so that the comparison doesn't overwrite the image under test.
        auto memory = std::make_shared<MemoryMap>(std::string());
        InterpreterCallbacks callbacks;
        callbacks.memory_map = memory;
        VontraInterpreter fresh(std::move(callbacks));
        fresh.load_program(text_to_lines(program));
        std::vector<std::uint8_t> bytes;
        // With no image the end falls back to 257, and the loop collects nothing.
        for (long long a = 257; a < internals(fresh).program_ram_end_exclusive().value_or(257); ++a)
            bytes.push_back(static_cast<std::uint8_t>(memory->peek(a)));
        return hex(bytes);
    };
    const char* const typed[] = {
        "30 PRINT 3",         // the first line
        "40 PRINT \"FOUR\"",  // appended
        "10 REM FIRST",       // before every other
        "20 PRINT 2",         // between two
        "20 PRINT 22",        // replaced by a longer one
        "20 PRINT 2",         // by a shorter one
        "20 PRINT 9",         // by one of the same length
        "10",                 // the first deleted
        "40",                 // the last deleted
        "35",                 // a line that is not there
        "25 DATA 1,2",        // between two again
        "30",                 // one in the middle deleted
    };
    for (const char* line : typed) {
        internals(*interp).enter_program_line(text_to_lines(line)[0]);
        // The end address can be read without a check because the list above never deletes the
        // last remaining line.
        const std::string image = cells(257, static_cast<int>(*internals(*interp).program_ram_end_exclusive() - 257));
        EXPECT_EQ(image, image_of(listing())) << "after " << line;
    }

    // Memory changed from outside (the user cleared it) is written whole.
    memory().clear();
    internals(*interp).enter_program_line(text_to_lines("50 END")[0]);
    EXPECT_EQ(cells(257, static_cast<int>(*internals(*interp).program_ram_end_exclusive() - 257)), image_of(listing()));
}

TEST_F(ProgramStore, SerializeCopiesAValidImageElseTokenises) {
    load_text("10 PRINT 1");
    const Bytes from_image = interp->serialize_program();
    // The three header bytes and ten image bytes are filled up with 0x1A to 128.
    ASSERT_EQ(from_image.size(), 128u);
    EXPECT_EQ(hex(Bytes(from_image.begin(), from_image.begin() + 13)), "C2 0A 00 09 01 0A 00 96 20 31 00 00 00");
    EXPECT_EQ(from_image.back(), 0x1A);

    VontraInterpreter without_memory;
    without_memory.load_program(text_to_lines("10 PRINT 1"));
    // Without a memory map there is no image to copy. The lines are tokenised here without the
    // blank after PRINT, so the record is seven bytes and points to 0x0108. Four zeros follow it,
    // which makes the length 0x0B = 11, and no padding is added.
    EXPECT_EQ(hex(without_memory.serialize_program()), "C2 0B 00 08 01 0A 00 96 31 00 00 00 00 00");
    EXPECT_EQ(hex(VontraInterpreter().serialize_program()), "C2 00 00");
}

TEST_F(ProgramStore, BasBytesSurviveLoadAndSave) {
    // A file as the machine writes it: packed constants, a keyword code in a
    // DATA item, odd blanks, and the 0x1A padding.
    const Bytes body1 = hex_bytes("96 0F 05 00 3B 20 20 1C 81 00 00 00 40");
    const Bytes body2 = hex_bytes("84 20 31 2C 96 2C B9 35 3A 8F 20 78");
    std::vector<TokenizedLine> records = {{10, body1}, {20, body2}};
    const Bytes file = serialize_tokenized_program_lines(records);

    const BasParseResult parsed = parse_bas_bytes(file);
    ASSERT_EQ(parsed.lines_list.size(), 2u);
    interp->reset();
    interp->load_program(parsed.lines_list);
    // The whole file is compared, header and padding included. That holds only because each line
    // keeps its raw bytes; tokenising from the text could change the blanks and constants.
    EXPECT_EQ(interp->serialize_program(), file);
    EXPECT_EQ(hex(*interp->program_lines.at(10).raw_line), hex(body1));
}
