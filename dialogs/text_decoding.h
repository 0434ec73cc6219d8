// Decoding of the texts the text viewer fetches from the web server. They
// come from many places: UTF-8 files written today, files saved on Windows
// in UTF-16 or Windows-1250, and files from the vintage machine itself in
// the Kamenický code page, with its line ends (CR alone) and control bytes.
// The viewer's loader calls _detect_and_decode_text on the fetched body and
// then _fix_newlines on the result. Texts handed to the viewer ready-made
// (help topics) and program files do not pass through here.
//
// Pure functions without state or wx: any thread may call them. Bytes come
// in as a string_view of raw bytes; every text goes out as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vontra {

// True when `bytes` is well-formed UTF-8 as the Unicode standard defines
// it: no overlong form, no surrogate code point, nothing above U+10FFFF and
// no sequence cut off at the end. An empty string is well formed.
bool is_well_formed_utf8(std::string_view bytes);

// Chooses the encoding of a fetched body and decodes it; the first step
// that yields a text decides:
//   1. well-formed UTF-8: the bytes as they are (a byte-order mark stays as
//      the character U+FEFF);
//   2. FF FE at the start: UTF-16 little-endian, 3. FE FF: big-endian, the
//      mark kept as U+FEFF; an odd last byte and an unpaired surrogate each
//      become U+FFFD;
//   4. any byte of _KAMENICKY_INDICATOR_BYTES anywhere: Kamenický;
//   5. Windows-1250, when every byte has a character there (0x81, 0x83,
//      0x88, 0x90 and 0x98 have none);
//   6. Latin-1, which takes every byte.
// Never fails.
std::string _detect_and_decode_text(std::string_view raw_bytes);

// Kamenický bytes as text, one character a byte: ASCII below 0x80 (control
// bytes included), the code page's character above. Never fails.
std::string _decode_kamenicky_bytes(std::string_view raw_bytes);

// Makes every line end a LF and removes the vintage machine's control
// bytes, in this order over the whole text: 0x18 (which separates the
// sentences of its game texts) becomes a blank, 0x1A (its end-of-file
// filler) is removed, CR LF becomes LF, and a CR left over becomes LF.
// So CR 1A LF is one line end, LF CR and CR CR LF are two. Never fails.
std::string _fix_newlines(std::string_view text);

// `text` with every CR LF and every CR left over made a LF (the last two
// steps of _fix_newlines; the help files are read this way too).
std::string to_lf_line_ends(std::string_view text);

}  // namespace vontra
