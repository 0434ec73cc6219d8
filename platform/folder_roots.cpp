/*
 * Builds the folder picker's top rows from a mount table, a home path and the label links under
 * the device folder. The overload without arguments reads the running system and hands the result
 * to the one taking FolderRootSources, which does the rest from its argument. There the table is
 * split into entries and the labels are mapped by device path; then the rows are added as root,
 * home and volumes, with one set of listed paths keeping out repeats. Failed lookups show up as
 * empty strings or skipped entries, not as errors.
 */
#include "platform/folder_roots.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "core/codepoints.h"

namespace vontra {

namespace fs = std::filesystem;

namespace {

// The kernel writes blanks, tabs, line ends and backslashes of the mount
// table's fields as a backslash and three octal digits.
std::string decode_octal_escapes(std::string_view field) {
    // For example, \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal
    // digits after it is copied as it stands.
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        auto octal = [&](size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// udev writes the bytes of a label that may not stand in a file name (a
// blank, "/", a backslash, bytes of no UTF-8 character) as \xNN.
std::string decode_udev_escapes(std::string_view name) {
    // For example, \x20 gives 2 * 16 + 0 = 32, a blank; an incomplete escape is kept literally.
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex_value(name[i + 2]) >= 0 &&
            hex_value(name[i + 3]) >= 0) {
            out += static_cast<char>(hex_value(name[i + 2]) * 16 + hex_value(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

bool is_network_type(std::string_view type) {
    return type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "smbfs";
}

// Network types are accepted before the source is looked at, since a source such as server:/share
// lies under no device folder. `devices` must end in a slash, so that "/dev/" does not match
// "/devices/x".
bool is_volume(const MountEntry& entry, std::string_view devices) {
    if (entry.path.empty() || entry.path[0] != '/') return false;
    if (is_network_type(entry.type)) return true;
    return entry.source.size() > devices.size() && entry.source.starts_with(devices) && entry.type != "squashfs";
}

// The labels of the devices that have one, by the device's canonical path.
std::map<std::string, std::string> read_labels(const fs::path& labels_dir) {
    std::map<std::string, std::string> labels;
    std::error_code error;
    // A missing folder sets `error` and leaves the map empty. Links that do not resolve use an
    // error of their own, so one of them is skipped without ending the loop.
    for (fs::directory_iterator it(labels_dir, error), end; !error && it != end; it.increment(error)) {
        std::error_code resolve_error;
        const fs::path device = fs::canonical(it->path(), resolve_error);
        if (resolve_error) continue;
        std::string label = decode_udev_escapes(it->path().filename().string());
        // emplace keeps the first label met when two links lead to one device.
        if (!label.empty() && is_valid_utf8(label)) labels.emplace(device.string(), std::move(label));
    }
    return labels;
}

std::string label_of(const std::map<std::string, std::string>& labels, const std::string& source) {
    if (labels.empty() || !source.starts_with("/")) return {};
    std::error_code error;
    // The table may name a device through a link, so both sides are compared by canonical path.
    const fs::path device = fs::canonical(source, error);
    if (error) return {};
    const auto found = labels.find(device.string());
    return found == labels.end() ? std::string() : found->second;
}

// "/mnt/usb//" becomes "/mnt/usb", while "/" itself stays.
std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit, hence the fallback size.
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry also returns 0, but leaves `found` null. pw_dir points into
    // `buffer`, so it is copied out by the return.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::vector<MountEntry> parse_mount_table(std::string_view text) {
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string_view fields[3];
        size_t count = 0;
        while (count < 3 && !line.empty()) {
            const size_t blank = line.find_first_of(" \t");
            // A blank at position 0 yields no field, so a run of blanks separates like a single
            // one.
            if (blank != 0) fields[count++] = line.substr(0, blank);
            line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        }
        if (count < 3) continue;
        // Decoding comes after the split; otherwise a decoded blank inside a path would end its
        // field.
        entries.push_back(
            {decode_octal_escapes(fields[0]), decode_octal_escapes(fields[1]), decode_octal_escapes(fields[2])});
    }
    return entries;
}

std::vector<FolderRoot> list_folder_roots(const FolderRootSources& sources) {
    const std::vector<MountEntry> mounts = parse_mount_table(sources.mount_table);
    const std::map<std::string, std::string> labels = read_labels(sources.dev / "disk" / "by-label");
    const std::string devices = sources.dev.string() + "/";

    // The file system seen at "/" is the one mounted there last.
    std::string root_source;
    for (const MountEntry& entry : mounts) {
        if (entry.path == "/") root_source = entry.source;
    }
    std::vector<FolderRoot> roots{{"/", label_of(labels, root_source), FolderRootKind::root}};
    // Starting with "/" drops a home folder of "/" and later mounts there.
    std::set<std::string> listed{"/"};

    const std::string home = without_trailing_slashes(sources.home);
    if (!home.empty() && listed.insert(home).second) roots.push_back({home, {}, FolderRootKind::home});

    for (const MountEntry& entry : mounts) {
        // Tested before the path is recorded, so a pseudo file system does not use up the path of
        // a volume mounted over it.
        if (!is_volume(entry, devices)) continue;
        const std::string path = without_trailing_slashes(entry.path);
        if (!listed.insert(path).second) continue;
        roots.push_back({path, label_of(labels, entry.source), FolderRootKind::volume});
    }
    return roots;
}

std::vector<FolderRoot> list_folder_roots() {
    FolderRootSources sources;
    std::ifstream table("/proc/self/mounts");
    std::ostringstream text;
    text << table.rdbuf();
    sources.mount_table = text.str();
    sources.home = home_folder();
    return list_folder_roots(sources);
}

}  // namespace vontra
