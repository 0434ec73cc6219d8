// What a PostScript file made by cairo (LPRINT's pages) shows as text.
#pragma once

#include <regex>
#include <string>

namespace vontra::testing {

// The text drawn into a PostScript file made by cairo: the literal strings
// of its text operators ("[(...)...]TJ" and "(...)Tj"), one line each, in
// order (characters beyond its first font's encoding come out as glyph
// numbers and are left out).
inline std::string drawn_text(const std::string& postscript) {
    std::string text;
    static const std::regex text_operator(R"(\[(.*)\]TJ|(\(.*\))Tj)");
    static const std::regex literal(R"(\(((?:[^()\\]|\\.)*)\))");
    for (std::sregex_iterator op(postscript.begin(), postscript.end(), text_operator), end; op != end; ++op) {
        const std::string operands = (*op)[1].matched ? (*op)[1] : (*op)[2];
        for (std::sregex_iterator s(operands.begin(), operands.end(), literal); s != end; ++s) text += (*s)[1];
        text += '\n';
    }
    return text;
}

}  // namespace vontra::testing
