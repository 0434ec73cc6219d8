// The six-key Braille chord engine of the main window: it turns one chord
// (the Braille keys held together) into one character by the language's
// Braille table, and keeps the prefix state that some chords set instead of
// typing: upper case for the next character or locked, numbers, control for
// the next character, and back to lower case.
//
// Used on the GUI thread only; it holds no lock.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/messages.h"

namespace vontra {

class BrailleInputHandler {
public:
    // Chord string (the dots sorted, "124") to the character it types.
    using ChordMap = std::map<std::string, std::string, std::less<>>;
    // Receives the translated notice of a table that cannot be used, once,
    // during construction; the window's builder hands it to the GUI thread.
    using FailureReport = std::function<void(const std::string& notice)>;

    // Loads the table at `table_path`: UTF-8 text holding one JSON object
    // with the members key_to_dot_map, wx_key_map, modes (LOWERCASE
    // required) and prefixes; the mode UPPERCASE is derived from LOWERCASE.
    //
    // A missing file, text that is not JSON, a missing member, or a
    // wx_key_map that names a key which key_to_dot_map lacks or whose dot is
    // not one digit from 1 to 6: `report` gets "ERROR: Failed to load or
    // process the Braille table file: %s" and the handler stays empty (no
    // key is a Braille key, every chord gives nothing).
    // Any other fault throws std::runtime_error naming it: a file that
    // cannot be read, bytes that are not UTF-8, a member of another JSON
    // form, a key code that is not a decimal integer.
    BrailleInputHandler(const std::filesystem::path& table_path, std::shared_ptr<SoundQueue> sound_queue,
                        FailureReport report = {});
    // An empty handler: no key is a Braille key. The builder's stand-in for
    // a handler whose construction failed.
    BrailleInputHandler() = default;

    // The table; all empty after a failed load. wx_key_map goes from the
    // toolkit's key code to the key's name in key_to_dot_map.
    const std::map<std::string, std::string, std::less<>>& key_to_dot_map() const { return key_to_dot_map_; }
    const std::map<int, std::string>& wx_key_map() const { return wx_key_map_; }
    const std::map<std::string, ChordMap, std::less<>>& modes() const { return modes_; }
    const std::map<std::string, std::string, std::less<>>& prefixes() const { return prefixes_; }
    // Whether `key_code` is a Braille key (a key of wx_key_map).
    bool is_braille_key(int key_code) const { return dot_of_key_.count(key_code) != 0; }

    // One chord: the key codes held together (codes that are no Braille key
    // are ignored) and whether Space is held with them. Returns the typed
    // character, or nothing for a prefix chord (which clicks and changes
    // the prefix state), a chord without a Braille key and a chord that the
    // mode in force lacks. Rewrites space_consumed.
    std::optional<std::string> process_chord(const std::set<int>& active_wx_keys, bool space_down = false);
    // Back to lower case from the locked upper-case or numbers state, and
    // the control prefix dropped; a pending upper case for the next
    // character survives.
    void reset_prefix_state();

    // The prefix state. `state` is the locked mode ("LOWERCASE",
    // "UPPERCASE" or "NUMERIC"), `temp_state` the mode of the next
    // character only ("UPPERCASE" or none), `ctrl_once` makes the next
    // letter a to z a control character.
    std::string state = "LOWERCASE";
    std::optional<std::string> temp_state;
    bool ctrl_once = false;
    // The last process_chord matched a "SPACE+" prefix: the Space held with
    // it was used up.
    bool space_consumed = false;

private:
    void _load_table(const std::filesystem::path& table_path);
    void apply_prefix(const std::string& action);

    std::shared_ptr<SoundQueue> sound_queue_;
    std::map<std::string, std::string, std::less<>> key_to_dot_map_;
    std::map<int, std::string> wx_key_map_;
    std::map<std::string, ChordMap, std::less<>> modes_;
    std::map<std::string, std::string, std::less<>> prefixes_;
    // wx_key_map and key_to_dot_map joined: key code to its dot ('1'..'6').
    std::map<int, char> dot_of_key_;
};

}  // namespace vontra
