/*
 * Runs a function under a user bound by permission bits and brings its bytes back to the caller.
 * As root it forks: the child drops its privileges, runs the body and writes the result to a pipe,
 * while the parent reads until end of file or the deadline and then reaps the child. Both the end
 * of the pipe and exit status 0 are needed for an answer.
 */
#include "support/Unprivileged.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>

#include <cerrno>
#include <csignal>

#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged {

namespace {

bool WriteAll(int fd, const QByteArray& bytes)
{
    // A pipe may take only part of a large answer at a time, so each write resumes at the first
    // unsent byte.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Of all root may do, keeps only searching and reading anywhere.
bool KeepOnlyReadSearch()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    data[CAP_TO_INDEX(CAP_DAC_READ_SEARCH)].permitted = CAP_TO_MASK(CAP_DAC_READ_SEARCH);
    data[CAP_TO_INDEX(CAP_DAC_READ_SEARCH)].effective = CAP_TO_MASK(CAP_DAC_READ_SEARCH);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// In the child: gives up root for good (groups, real, effective and saved
// ids, every capability but one), then runs the body and hands its answer
// over the pipe. Never returns.
[[noreturn]] void RunChild(int out, const std::function<QByteArray()>& body)
{
    const gid_t group = kUser;
    // The order matters. Keeping capabilities must be requested before the user id changes, or the
    // permitted set is lost; groups must change while still root. Leaving root clears the
    // effective set, so the one capability is raised afterwards. Finally, an attempt to become
    // root again has to fail.
    if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setgroups(1, &group) != 0 || ::setresgid(kUser, kUser, kUser) != 0
        || ::setresuid(kUser, kUser, kUser) != 0 || !KeepOnlyReadSearch() || ::geteuid() != kUser
        || ::setuid(0) == 0)
        ::_exit(2);
    const bool written = WriteAll(out, body());
    ::close(out);
    // No exit handlers: they belong to the parent's objects.
    ::_exit(written ? 0 : 3);
}

} // namespace

std::optional<QByteArray> Run(const std::function<QByteArray()>& body, int timeoutMs)
{
    if (::geteuid() != 0)
        return body();

    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        RunChild(pipeFds[1], body);
    }
    ::close(pipeFds[1]);

    // Reading comes before waiting for the child: an answer larger than the pipe's buffer would
    // otherwise block the child in its write and the parent in waitpid.
    QByteArray answer;
    bool finished = false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd in{pipeFds[0], POLLIN, 0};
        // Waits are cut to a second at most, so a timeout of 2500 ms is spent as about 1000, 1000
        // and 500.
        const int ready = ::poll(&in, 1, int(qMin<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero bytes means every write end is closed, which is why the parent closed its own
            // copy before the loop.
            finished = n == 0;
            break;
        }
        answer.append(chunk, n);
    }
    ::close(pipeFds[0]);
    if (!finished)
        ::kill(child, SIGKILL);
    int status = 0;
    // Waiting also follows a kill, so no zombie stays behind.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}

bool HandOver(const QString& path)
{
    if (::geteuid() != 0)
        return true;
    return ::lchown(QFile::encodeName(path).constData(), kUser, kUser) == 0;
}

} // namespace unprivileged
