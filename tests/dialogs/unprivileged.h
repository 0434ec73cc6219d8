// Folders that refuse access, also when the tests run as root: root reads
// every folder whatever its mode, so for as long as an AsUnprivileged
// lives the process acts as the user "nobody" (its effective user id only;
// the real one stays root, so the old id comes back).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>

namespace vontra::testing {

class AsUnprivileged {
public:
    static constexpr uid_t NOBODY = 65534;

    // `tree`: a test's own folder to open to everyone, so that "nobody"
    // reaches into it (a temporary folder is its owner's alone).
    explicit AsUnprivileged(const std::filesystem::path& tree = {}) {
        if (geteuid() != 0) return;
        if (!tree.empty())
            std::filesystem::permissions(tree, std::filesystem::perms::all, std::filesystem::perm_options::add);
        switched_ = seteuid(NOBODY) == 0;
    }
    ~AsUnprivileged() {
        if (switched_) (void)seteuid(0);
    }
    AsUnprivileged(const AsUnprivileged&) = delete;
    AsUnprivileged& operator=(const AsUnprivileged&) = delete;

    // Whether folders can refuse access now.
    bool in_effect() const { return geteuid() != 0; }

private:
    bool switched_ = false;
};

}  // namespace vontra::testing
