// The places above every folder that the folder picker lists where a
// folder tree has no parent left: the file system's root, the user's home
// folder and each mounted volume, read afresh at every call.
//
//     for (const FolderRoot& root : list_folder_roots()) {
//         const std::string label = root.kind == FolderRootKind::home ? _("Home folder")
//                                   : root.label.empty()              ? _("Local Disk")
//                                                                     : root.label;
//         rows.push_back({root.path, root.path + " (" + label + ")"});
//     }
//
// The row's path is kept apart from its text: mount paths may hold blanks
// and parentheses, so the text cannot be split back into a path.
//
// The rows, in this order, without a path twice:
// 1. "/" (kind root), labelled with the label of the volume mounted there;
// 2. the home folder (kind home): $HOME, else the user's entry in the
//    password database; left out when it is "/";
// 3. each volume of the mount table (kind volume) in the table's order,
//    except those mounted at "/" or at the home folder. A volume is a file
//    system that lives on a block device (its source is a path under
//    /dev/), which covers the disks' partitions and removable media under
//    /media/$USER, /run/media/$USER or /mnt, or a network file system
//    (nfs, nfs4, cifs, smb3, smbfs), as the drive list of other systems
//    shows mapped network shares. Pseudo and memory file systems (proc,
//    sysfs, tmpfs, cgroup, overlay, fuse helpers, ...) have no device and
//    are left out, and so are squashfs images (the packed, read-only
//    images of snap packages and live systems, dozens on some machines).
//    A path mounted more than once appears once, at its first place.
//
// A label is the file system's label as udev publishes it: the name of the
// link in /dev/disk/by-label that leads to the volume's device, with udev's
// \xNN escapes decoded. A volume without one (or whose label is not UTF-8)
// has an empty label; the home row never has one.
//
// Nothing here stats a mount point, so a hung network mount cannot block
// the listing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vontra {

enum class FolderRootKind { root, home, volume };

struct FolderRoot {
    std::string path;   // absolute, as the file system gives it
    std::string label;  // the file system's label, empty when none
    FolderRootKind kind = FolderRootKind::volume;

    bool operator==(const FolderRoot&) const = default;
};

// The rows of the running system: /proc/self/mounts, the home folder and
// /dev/disk/by-label. Calling thread; no failure is reported (an unreadable
// mount table gives the "/" and home rows alone).
std::vector<FolderRoot> list_folder_roots();

// Where the rows come from, for tests.
struct FolderRootSources {
    std::string mount_table;  // text in the form of /proc/self/mounts
    std::string home;         // the home folder; empty: none
    // The folder of device nodes: a volume's source lies in it, and the
    // label links in its disk/by-label.
    std::filesystem::path dev = "/dev";
};
std::vector<FolderRoot> list_folder_roots(const FolderRootSources& sources);

// One line of the mount table, its octal escapes (\040 for a blank)
// decoded.
struct MountEntry {
    std::string source;
    std::string path;
    std::string type;
};
std::vector<MountEntry> parse_mount_table(std::string_view text);

}  // namespace vontra
