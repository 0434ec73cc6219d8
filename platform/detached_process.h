// Starting an outside program that outlives us (the update installer):
// the file itself is run, with no shell and no PATH search, in a session of
// its own, with the default signal handling and an empty signal mask, and
// with none of our descriptors but the standard three. It is not waited
// for; a thread of its own collects its exit status, so that no zombie
// stays behind.
//
//     std::string error;
//     if (!start_detached({path, "/SILENT"}, error)) report(error);
#pragma once

#include <string>
#include <vector>

namespace vontra {

// `argv[0]` is the path of the program and its first argument. False, with
// `error` describing the failure (translated), when it could not be started.
bool start_detached(const std::vector<std::string>& argv, std::string& error);

}  // namespace vontra
