/*
 * Finds an account without root's rights and runs a piece of work under it. When the caller is not
 * root, the work is called directly. As root, it runs in a forked child that gives up its rights
 * and sends its text back through a pipe, so whatever else the work changes in memory is lost with
 * the child.
 */
#include "tests/support/ordinary_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace tav::test {

std::optional<OrdinaryUser> ordinaryUser(std::string& why) {
    if (::geteuid() != 0) {
        return OrdinaryUser{::geteuid(), ::getegid()};
    }
    const passwd* entry = ::getpwnam("nobody");
    // An entry with user id 0 is refused, as becoming it would leave root's rights in place.
    if (entry == nullptr || entry->pw_uid == 0) {
        why = "the tests run as root and there is no user \"nobody\" to become";
        return std::nullopt;
    }
    return OrdinaryUser{entry->pw_uid, entry->pw_gid};
}

std::optional<OrdinaryUser> otherUser(const std::string& name, std::string& why) {
    if (::geteuid() != 0) {
        why = "only root can give a file to another user";
        return std::nullopt;
    }
    if (::getpwnam(name.c_str()) == nullptr) {
        const std::string command =
            "useradd --system --no-create-home --shell /usr/sbin/nologin " + name + " >/dev/null 2>&1";
        (void)std::system(command.c_str());
    }
    // The exit status of useradd is ignored; this second lookup decides whether the account
    // exists.
    const passwd* entry = ::getpwnam(name.c_str());
    if (entry == nullptr || entry->pw_uid == 0) {
        why = "useradd could not make the user " + name;
        return std::nullopt;
    }
    return OrdinaryUser{entry->pw_uid, entry->pw_gid};
}

std::optional<std::string> runAsOrdinaryUser(const OrdinaryUser& user,
                                             const std::function<std::string()>& work) {
    if (::geteuid() != 0) {
        return work();
    }
    int channel[2];
    if (::pipe(channel) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(channel[0]);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.group) != 0 || ::setuid(user.user) != 0) {
            ::_exit(2);
        }
        const std::string answer = work();
        std::size_t sent = 0;
        // A write may take only part of the text, so the loop goes on from what was sent.
        while (sent < answer.size()) {
            const ssize_t done = ::write(channel[1], answer.data() + sent, answer.size() - sent);
            if (done <= 0) {
                ::_exit(3);
            }
            sent += static_cast<std::size_t>(done);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char piece[4096];
    ssize_t got = 0;
    // Reading comes before waitpid, because a child with an answer larger than the pipe holds
    // would block in write and not exit. The loop ends when the last write end closes, so the
    // parent must have closed its own.
    while ((got = ::read(channel[0], piece, sizeof piece)) > 0) {
        answer.append(piece, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    // A child that failed with 2 or 3, or died from a signal, gives nothing, even if part of its
    // answer arrived.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return answer;
}

} // namespace tav::test
