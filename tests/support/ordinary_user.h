#pragma once
// Work done as an ordinary user, so that file permissions apply to it as
// they do to users: the tests run as root in CI, and root may write every
// file. As root the work runs in a child process that has become the user
// "nobody"; as anyone else it runs right here.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace tav::test {

struct OrdinaryUser {
    uid_t user = 0;
    gid_t group = 0;
};

// The user the work runs as, or nothing (with the reason in why) where
// root has no such user to become.
[[nodiscard]] std::optional<OrdinaryUser> ordinaryUser(std::string& why);

// A user of the system other than the one the tests run as, made with
// useradd as a system account without a home when root finds none by that
// name; nothing, with the reason in why, where it cannot be had (not root).
[[nodiscard]] std::optional<OrdinaryUser> otherUser(const std::string& name, std::string& why);

// Runs work as that user and returns the text it returned; nothing when
// the child could not be started or did not finish.
[[nodiscard]] std::optional<std::string> runAsOrdinaryUser(const OrdinaryUser& user,
                                                           const std::function<std::string()>& work);

} // namespace tav::test
