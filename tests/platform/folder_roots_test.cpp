// The roots of the folder picker over a mount table and a device folder of
// the test's own: which mounts are volumes, the order and the labels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/folder_roots.h"
#include "support/temp_dir.h"

using namespace vontra;
using vontra::testing::TempDir;
namespace fs = std::filesystem;

namespace {

TEST(FolderRoots, MountTableFieldsLoseTheirOctalEscapes) {
    // The numbers are octal codes: 040 is a blank, 011 a tab, 012 a line feed and 134 a backslash.
    // An escape needs three octal digits, so \04e and \8 stay as they are written. Several blanks
    // between fields count as one, lines with fewer than three fields are dropped, and the last
    // line needs no line end.
    const auto entries = parse_mount_table(
        "/dev/sdb1 /media/jana/My\\040Stick vfat rw 0 0\n"
        "\n"
        "short line\n"
        "/dev/sdc1   /mnt/a\\011b\\012c\\134d  ext4 rw 0 0\n"
        "/dev/sdd1 /mnt/not\\04escaped\\8 ext4 rw 0 0\n"
        "/dev/sde1 /mnt/last ext4");
    const std::vector<std::vector<std::string>> expected = {
        {"/dev/sdb1", "/media/jana/My Stick", "vfat"},
        {"/dev/sdc1", "/mnt/a\tb\nc\\d", "ext4"},
        {"/dev/sdd1", "/mnt/not\\04escaped\\8", "ext4"},
        {"/dev/sde1", "/mnt/last", "ext4"},
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // the macro's arguments.
        EXPECT_EQ((std::vector<std::string>{entries[i].source, entries[i].path, entries[i].type}), expected[i]);
    }
}

// A device folder with label links as udev makes them; its own path holds
// a blank, so the mount table's sources need escapes too.
class FolderRootsOverFakes : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the folder has to come before the
    // two paths built from it.
    TempDir dir;
    fs::path dev = dir.path() / "dev ice";
    std::string escaped_dev = dir.path().string() + "/dev\\040ice";

    void SetUp() override {
        fs::create_directories(dev / "disk" / "by-label");
        fs::create_directories(dev / "mapper");
        // Empty plain files are enough as device nodes, since the tests only need paths that links
        // and mount sources can lead to. There is no sdz9, so the label link "Gone" points at
        // nothing.
        for (const char* node : {"sda2", "sda3", "sda4", "sdb1", "sdc1", "sdd1", "dm-0", "loop3"}) {
            dir.write("dev ice/" + std::string(node), "");
        }
        fs::create_symlink("../dm-0", dev / "mapper" / "luks-x");
        // Each pair is a link's name and its node. In the names \x20 is a blank, \x2f a slash and
        // \x5c a backslash, which a file name or udev's naming cannot hold directly; \xff is a
        // byte that never occurs in UTF-8, and \x2 lacks its second digit.
        const std::pair<const char*, const char*> links[] = {
            {"system", "sda2"},  {"My\\x20Stick", "sdb1"}, {"BACK\\x2fUP\\x5c", "dm-0"}, {"bad\\xff", "sdc1"},
            {"Čeština", "sdd1"}, {"Gone", "sdz9"},         {"Data\\x2", "sda3"},
        };
        // The target is relative to the folder holding the link, two levels below the device
        // folder, so it still resolves wherever the temporary folder lies.
        for (const auto& [name, node] : links)
            fs::create_symlink(fs::path("../..") / node, dev / "disk" / "by-label" / name);
    }

    std::vector<FolderRoot> list(const std::string& table, const std::string& home) {
        return list_folder_roots({table, home, dev});
    }
};

TEST_F(FolderRootsOverFakes, RootHomeThenEachVolumeOnceWithItsLabel) {
    const std::string d = escaped_dev;
    // Real volumes are mixed with mounts that must not be listed: kernel file systems, a
    // container's overlay, a squashfs image and the FUSE mounts. The network shares do count. The
    // repeated line for sdb1 must not give a second row, and sda4 is mounted on the home folder,
    // which already has a row of its own.
    const std::string table =
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "udev /dev devtmpfs rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "overlay /var/lib/docker/overlay2/x/merged overlay rw 0 0\n" +
        d + "/sda2 / ext4 rw 0 0\n" +                                                                             //
        d + "/sda3 /home ext4 rw 0 0\n" +                                                                         //
        d + "/sdb1 /media/jana/My\\040Stick vfat rw 0 0\n" +                                                      //
        d + "/mapper/luks-x /run/media/jana/BACKUP ext4 rw 0 0\n" + d + "/sdc1 /mnt/data\\134x ntfs3 rw 0 0\n" +  //
        d + "/loop3 /snap/core/123 squashfs ro 0 0\n" +                                                           //
        "server:/export /net/share nfs4 rw 0 0\n"
        "//nas/music /mnt/music cifs rw 0 0\n"
        "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
        "sshfs#jana@host:/ /mnt/remote fuse.sshfs rw 0 0\n" +
        d + "/sdb1 /media/jana/My\\040Stick vfat rw 0 0\n" +  // mounted there again
        d + "/sda4 /home/jana ext4 rw 0 0\n" +                // the home folder
        d + "/sda2 / ext4 rw 0 0\n" +                         //
        d + "/sdd1 /media/jana/Čeština/ exfat rw 0 0\n";
    // The volumes follow in the order of the mount table.
    const std::vector<FolderRoot> expected = {
        {"/", "system", FolderRootKind::root},
        {"/home/jana", "", FolderRootKind::home},
        {"/home", "Data\\x2", FolderRootKind::volume},  // an escape cut short stays
        {"/media/jana/My Stick", "My Stick", FolderRootKind::volume},
        {"/run/media/jana/BACKUP", "BACK/UP\\", FolderRootKind::volume},  // through a link to the device
        {"/mnt/data\\x", "", FolderRootKind::volume},                     // its label is no UTF-8
        {"/net/share", "", FolderRootKind::volume},
        {"/mnt/music", "", FolderRootKind::volume},
        {"/media/jana/Čeština", "Čeština", FolderRootKind::volume},
    };
    // The home folder is passed with a slash at its end, as one mount path is written too; both
    // have to come out without it, or the home folder would not match its own mount.
    EXPECT_EQ(list(table, "/home/jana/"), expected);
}

TEST_F(FolderRootsOverFakes, TheRootRowAlwaysComesAndTheHomeRowWhenThereIsOne) {
    const std::string overlay_root = "overlay / overlay rw 0 0\n";
    // An empty home gives no home row, and neither does "/", which would repeat the root row. An
    // overlay is left out as a volume but still leaves the root row in place, without a label.
    const struct {
        std::string table;
        std::string home;
        std::vector<FolderRoot> expected;
    } cases[] = {
        {"", "/home/jana", {{"/", "", FolderRootKind::root}, {"/home/jana", "", FolderRootKind::home}}},
        {overlay_root, "", {{"/", "", FolderRootKind::root}}},
        {overlay_root, "/", {{"/", "", FolderRootKind::root}}},
        // The file system seen at "/" is the last one mounted there.
        {escaped_dev + "/sda2 / ext4 rw 0 0\n" + overlay_root, "", {{"/", "", FolderRootKind::root}}},
        {overlay_root + escaped_dev + "/sda2 / ext4 rw 0 0\n", "", {{"/", "system", FolderRootKind::root}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table + " home " + c.home);
        EXPECT_EQ(list(c.table, c.home), c.expected);
    }
    // Without the label folder the volumes are still listed, with empty labels. The table has no
    // line for "/" here, and the root row comes all the same.
    fs::remove_all(dev / "disk");
    EXPECT_EQ(list(escaped_dev + "/sdb1 /media/x vfat rw 0 0\n", ""),
              (std::vector<FolderRoot>{{"/", "", FolderRootKind::root}, {"/media/x", "", FolderRootKind::volume}}));
}

TEST(FolderRoots, TheRunningSystemGivesRootAndHomeFirstAndNoPseudoFileSystem) {
    TempDir home;
    // HOME is pointed at a folder of the test's own, so the second row is known whatever machine
    // the test runs on.
    setenv("HOME", home.path().c_str(), 1);
    const std::vector<FolderRoot> roots = list_folder_roots();
    // An assertion, not an expectation, because the next lines read the first two rows by index.
    ASSERT_GE(roots.size(), 2u);
    EXPECT_EQ(roots[0].path, "/");
    EXPECT_EQ(roots[0].kind, FolderRootKind::root);
    EXPECT_EQ(roots[1], (FolderRoot{home.path().string(), "", FolderRootKind::home}));
    for (size_t i = 2; i < roots.size(); ++i) {
        EXPECT_EQ(roots[i].kind, FolderRootKind::volume);
        for (const char* pseudo : {"/proc", "/sys", "/dev", "/run/user"}) {
            EXPECT_FALSE(roots[i].path.starts_with(pseudo)) << roots[i].path;
        }
    }
}

}  // namespace
