// Starting other programs: our own helpers (spawn_child), and an outside
// program that outlives us (the update installer, start_detached), for
// which the file itself is run, with no shell and no PATH search, in a
// session of its own, with the default signal handling and an empty signal
// mask, and with none of our descriptors but the standard three. It is not
// waited for; a thread of its own collects its exit status, so that no
// zombie stays behind.
//
//     std::string error;
//     if (!start_detached({path, "/SILENT"}, error)) report(error);
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace vontra {

// Starts `argv[0]` with `argv` as a child of ours, the file itself with no
// shell and no PATH search, with the default signal handling and an empty
// signal mask, in a session of its own when `own_session` holds. Of our
// descriptors it gets the standard three and, for each pair of `handed`,
// the first as its descriptor the second (any of ours, even one that is
// also a target); the rest are closed. Returns 0 and the child's id, or the
// error number.
int spawn_child(const std::vector<std::string>& argv, const std::vector<std::pair<int, int>>& handed,
                bool own_session, pid_t& pid);

// `argv[0]` is the path of the program and its first argument. False, with
// `error` describing the failure (translated), when it could not be started.
bool start_detached(const std::vector<std::string>& argv, std::string& error);

}  // namespace vontra
