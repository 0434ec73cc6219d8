/*
 * Reads the engine's markup in a single forward pass without building a tree. scan_markup cuts the
 * text into runs and tags and hands them, in order, to two callbacks; the three public readers
 * differ only in what those callbacks do. One rewrites pitch tags for espeak-ng, one looks for a
 * pause before any words, and one gathers words, pitch and pauses. Nesting is not checked, and
 * malformed input is carried along as text or ignored instead of raising an error.
 */
#include "platform/speech_markup.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vontra {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
           c == '-' || c == '.';
}

// One tag between "<" and ">" (both excluded).
struct Tag {
    std::string_view body;
    std::string_view name;
    bool closing = false;
    bool empty_element = false;  // ends with "/"
};

// Splits a tag body into its name and its two slash marks. "/pitch" gives a closing tag named
// "pitch"; "break time='1s'/" gives an empty element named "break". A comment or declaration gets
// an empty name, since "!" and "?" are not name characters, so the callbacks never take it for a
// known tag. The views point into the caller's text.
Tag parse_tag(std::string_view body) {
    Tag t;
    t.body = body;
    size_t i = 0;
    if (i < body.size() && body[i] == '/') {
        t.closing = true;
        ++i;
    }
    size_t start = i;
    while (i < body.size() && is_name_char(body[i])) ++i;
    t.name = body.substr(start, i - start);
    size_t end = body.find_last_not_of(" \t\r\n");
    t.empty_element = end != std::string_view::npos && body[end] == '/';
    return t;
}

// The value of attribute `name` inside a tag body, quotes removed.
std::optional<std::string_view> attribute(std::string_view body, std::string_view name) {
    size_t pos = 0;
    while ((pos = body.find(name, pos)) != std::string_view::npos) {
        // The name must follow a blank, so a longer attribute that merely ends with it does not
        // match.
        bool starts_word = pos > 0 && is_blank(body[pos - 1]);
        size_t i = pos + name.size();
        // Moving on before the tests below lets each "continue" resume the search after this hit
        // instead of finding it again.
        pos = i;
        if (!starts_word) continue;
        while (i < body.size() && is_blank(body[i])) ++i;
        if (i >= body.size() || body[i] != '=') continue;
        ++i;
        while (i < body.size() && is_blank(body[i])) ++i;
        if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) continue;
        char quote = body[i++];
        size_t close = body.find(quote, i);
        // With no closing quote the value has no end, so the attribute counts as absent.
        if (close == std::string_view::npos) return std::nullopt;
        return body.substr(i, close - i);
    }
    return std::nullopt;
}

std::optional<int> parse_int(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    // from_chars accepts a minus sign but no plus sign, so "+5" needs its sign removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p == s.data()) return std::nullopt;
    return v;
}

// "250ms", "1.5s", "300" (milliseconds).
long parse_time_ms(std::string_view s) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || v < 0) return 0;
    std::string_view unit = s.substr(p - s.data());
    // Only seconds are scaled: "1.5s" becomes 1500, while "250ms" and "300" keep their number.
    if (unit == "s") v *= 1000.0;
    return std::lround(v);
}

// Walks a markup text: `on_text` gets the runs between tags, `on_tag` every
// tag (comments and declarations included, as their raw text).
template <typename OnText, typename OnTag>
void scan_markup(std::string_view m, OnText on_text, OnTag on_tag) {
    size_t i = 0;
    while (i < m.size()) {
        size_t lt = m.find('<', i);
        if (lt == std::string_view::npos) {
            on_text(m.substr(i));
            return;
        }
        if (lt > i) on_text(m.substr(i, lt - i));
        size_t gt;
        if (m.substr(lt, 4) == "<!--") {
            size_t close = m.find("-->", lt + 4);
            // Points at the ">" of "-->", as the other branch does for a plain tag. A comment may
            // hold ">" itself, so the first one must not end it.
            gt = close == std::string_view::npos ? std::string_view::npos : close + 2;
        } else {
            gt = m.find('>', lt + 1);
        }
        if (gt == std::string_view::npos) {  // an unfinished tag is text
            on_text(m.substr(lt));
            return;
        }
        // The callback gets the tag twice: raw with its angle brackets, for copying, and parsed
        // without them.
        on_tag(m.substr(lt, gt - lt + 1), parse_tag(m.substr(lt + 1, gt - lt - 1)));
        i = gt + 1;
    }
}

void append_decoded(std::string& out, std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, amp - i));
        size_t semi = text.find(';', amp);
        std::string_view ent =
            semi == std::string_view::npos ? std::string_view{} : text.substr(amp + 1, semi - amp - 1);
        const char* rep = nullptr;
        if (ent == "lt") rep = "<";
        else if (ent == "gt") rep = ">";
        else if (ent == "amp") rep = "&";
        else if (ent == "quot") rep = "\"";
        else if (ent == "apos") rep = "'";
        if (rep) {
            out.append(rep);
            // Decoding goes on behind the entity and never rereads what it wrote, so "&amp;lt;"
            // gives the text "&lt;" and not "<".
            i = semi + 1;
        } else {
            // An unknown or unfinished entity keeps its "&" as a plain character, and the text
            // after it is scanned as usual.
            out.push_back('&');
            i = amp + 1;
        }
    }
}

}  // namespace

bool looks_like_markup(std::string_view text) {
    for (char c : text) {
        if (is_blank(c)) continue;
        return c == '<';
    }
    return false;
}

std::string markup_to_espeak_ssml(std::string_view markup) {
    std::string out;
    out.reserve(markup.size() + 16);
    scan_markup(
        markup, [&](std::string_view text) { out.append(text); },
        [&](std::string_view raw, const Tag& tag) {
            if (tag.name != "pitch") {
                // Text and other tags are copied with their entities still encoded, because the
                // result is markup again.
                out.append(raw);
                return;
            }
            if (tag.closing) {
                out.append("</prosody>");
                return;
            }
            // Writing an opening prosody here would leave it without a closing tag.
            if (tag.empty_element) return;  // a bare pitch change without content is dropped
            // A missing or unreadable absmiddle stays at 0 and gives "+0%", so the later closing
            // tag still has its partner.
            int n = 0;
            if (auto v = attribute(tag.body, "absmiddle"))
                if (auto parsed = parse_int(*v)) n = std::clamp(*parsed, -10, 10);
            int percent = n * 10;
            out.append("<prosody pitch=\"");
            // The sign is written apart from the amount, since to_string adds no "+": N = 3 gives
            // "+30%" and N = -12, clamped to -10, gives "-100%".
            out.append(percent < 0 ? "-" : "+");
            out.append(std::to_string(std::abs(percent)));
            out.append("%\">");
        });
    return out;
}

bool opens_with_pause(std::string_view markup) {
    bool words = false, pause = false;
    scan_markup(
        markup,
        [&](std::string_view text) {
            // Blank runs between tags do not count as words. Once a pause is found, later words no
            // longer matter.
            if (!pause && std::any_of(text.begin(), text.end(), [](char c) { return !is_blank(c); })) words = true;
        },
        [&](std::string_view, const Tag& tag) {
            if (!words && !tag.closing && tag.name == "break") pause = true;
        });
    return pause;
}

MarkupSummary summarize_markup(std::string_view markup) {
    MarkupSummary s;
    scan_markup(
        markup, [&](std::string_view text) { append_decoded(s.spoken, text); },
        [&](std::string_view, const Tag& tag) {
            if (tag.closing) return;
            // A pitch whose value cannot be read leaves the field empty, so a later pitch tag can
            // still fill it. The number is kept as written, without the clamping used for
            // espeak-ng.
            if (tag.name == "pitch" && !s.pitch) {
                if (auto v = attribute(tag.body, "absmiddle")) s.pitch = parse_int(*v);
            } else if (tag.name == "break") {
                // Pauses add up: "250ms" and "1s" together give 1250. A break without a time adds
                // nothing.
                if (auto v = attribute(tag.body, "time")) s.break_ms += parse_time_ms(*v);
            }
        });
    return s;
}

}  // namespace vontra
