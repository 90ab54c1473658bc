#include "base/limitedchild.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// AddressSanitizer reserves terabytes of address space at start: under a limit
// on it a sanitizer build of the helper could not start at all.
#if defined(__SANITIZE_ADDRESS__)
#define VARNICK_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNICK_NO_ADDRESS_LIMIT 1
#endif
#endif

namespace LimitedChild {

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A descriptor above the standard three, so that placing the child's own
// descriptors on 0 and 1 can never overwrite one with the other.
int aboveStandard(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

struct Limit
{
    int resource;
    rlim_t soft;
    rlim_t hard;
};

struct ChildSetup
{
    int input;
    int output;
    int report;
    const char *path;
    char *const *argv;
    const Limit *limits;
    int limitCount;
    int descriptors; // those below are closed one by one should close_range fail
};

// Runs in the child of vfork, which shares this process's memory until the
// exec: system calls only, touching nothing of the caller's but errno. All
// signals are blocked on entry, so that no handler of this process runs there;
// each goes back to its default before they are unblocked. Why the program
// could not be started goes to report as an errno value; the exec closes report.
[[noreturn]] void becomeChild(const ChildSetup &setup)
{
    const int input = setup.input;
    const int output = setup.output;
    const int report = setup.report;
    const Limit *limits = setup.limits;
    constexpr int reportFd = 3;
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        (report != reportFd && ::dup3(report, reportFd, O_CLOEXEC) < 0))
        ::_exit(127);
    if (::syscall(SYS_close_range, reportFd + 1U, ~0U, 0U) != 0) {
        for (int fd = reportFd + 1; fd < setup.descriptors; ++fd)
            ::close(fd);
    }
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    bool limited = true;
    for (int i = 0; i < setup.limitCount && limited; ++i) {
        const struct rlimit value = {limits[i].soft, limits[i].hard};
        limited = ::setrlimit(limits[i].resource, &value) == 0;
    }
    if (limited)
        ::execv(setup.path, setup.argv);
    const int error = errno;
    (void)!::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

// Kept apart from the caller, so that the only values live across the vfork
// are the ones the child reads before its exec.
__attribute__((noinline)) pid_t startChild(const ChildSetup &setup)
{
    const pid_t pid = ::vfork();
    if (pid == 0)
        becomeChild(setup);
    return pid;
}

// The errno value that the child reported before exec, or 0 once it has
// started the program.
int startError(int report)
{
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(report, &error, sizeof error);
        if (got < 0 && errno == EINTR)
            continue;
        return got == sizeof error ? error : 0;
    }
}

int remainingMs(const QElapsedTimer &clock, int waitMs)
{
    return static_cast<int>(qMax<qint64>(0, waitMs - clock.elapsed()));
}

} // namespace

Outcome run(const QString &program, const QStringList &arguments, const QByteArray &input,
            const Limits &limits)
{
    QElapsedTimer clock;
    clock.start();
    Outcome outcome;

    // Everything the child needs is made before the fork.
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> texts{path};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    // The CPU limit holds should this side be held up past the wall time: its
    // soft value sends SIGXCPU, the hard one a second later SIGKILL.
    const auto cpu = static_cast<rlim_t>(limits.cpuSeconds);
    const auto files = static_cast<rlim_t>(limits.openFiles);
    std::vector<Limit> childLimits{
        {RLIMIT_CORE, 0, 0},
        {RLIMIT_FSIZE, 0, 0},
        {RLIMIT_NOFILE, files, files},
        {RLIMIT_CPU, cpu, cpu + 1},
    };
#ifndef VARNICK_NO_ADDRESS_LIMIT
    const auto bytes = static_cast<rlim_t>(limits.addressSpaceBytes);
    if (bytes > 0)
        childLimits.push_back({RLIMIT_AS, bytes, bytes});
#endif
    struct rlimit descriptorLimit = {};
    ::getrlimit(RLIMIT_NOFILE, &descriptorLimit);
    const int descriptors = static_cast<int>(qMin<rlim_t>(descriptorLimit.rlim_cur, 65536));

    // The input lies in a file in memory: the child reads it at its own pace,
    // and this side neither blocks on a full pipe nor meets SIGPIPE when the
    // child ends early.
    const int in = aboveStandard(::memfd_create("varnick-input", MFD_CLOEXEC));
    if (in < 0) {
        outcome.error = systemText(errno);
        return outcome;
    }
    if (!writeAll(in, input) || ::lseek(in, 0, SEEK_SET) != 0) {
        outcome.error = systemText(errno);
        ::close(in);
        return outcome;
    }
    int outputEnds[2];
    int reportEnds[2];
    if (::pipe2(outputEnds, O_CLOEXEC) != 0) {
        outcome.error = systemText(errno);
        ::close(in);
        return outcome;
    }
    if (::pipe2(reportEnds, O_CLOEXEC) != 0) {
        outcome.error = systemText(errno);
        for (int fd : {in, outputEnds[0], outputEnds[1]})
            ::close(fd);
        return outcome;
    }
    const int readEnd = aboveStandard(outputEnds[0]);
    const int writeEnd = aboveStandard(outputEnds[1]);
    const int reportRead = aboveStandard(reportEnds[0]);
    const int reportWrite = aboveStandard(reportEnds[1]);

    // vfork, not fork: the window's process maps hundreds of megabytes, whose
    // page tables a fork copies and whose copy the exec then tears down, tens
    // of milliseconds each on a busy machine.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid =
        startChild({in, writeEnd, reportWrite, path.constData(), argv.data(), childLimits.data(),
                    static_cast<int>(childLimits.size()), descriptors});
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    for (int fd : {in, writeEnd, reportWrite})
        ::close(fd);
    if (pid < 0) {
        ::close(readEnd);
        ::close(reportRead);
        outcome.error = systemText(forkError);
        return outcome;
    }
    const int notStarted = startError(reportRead);
    ::close(reportRead);
    if (notStarted != 0) {
        ::close(readEnd);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        outcome.error = systemText(notStarted);
        return outcome;
    }

    bool stopped = false;
    char buffer[65536];
    for (;;) {
        const int left = remainingMs(clock, limits.waitMs);
        struct pollfd ready = {readEnd, POLLIN, 0};
        const int polled = left > 0 ? ::poll(&ready, 1, left) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            outcome.status = Outcome::TimedOut;
            stopped = true;
            break;
        }
        const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the end of its output
        if (outcome.output.size() + got > limits.maxOutputBytes) {
            outcome.status = Outcome::TooMuch;
            stopped = true;
            break;
        }
        outcome.output.append(buffer, static_cast<int>(got));
    }
    ::close(readEnd);

    // Having closed its output it is ending; it is stopped all the same when
    // it does not within the time left.
    int status = 0;
    for (;;) {
        if (stopped)
            ::kill(pid, SIGKILL);
        const pid_t ended = ::waitpid(pid, &status, stopped ? 0 : WNOHANG);
        if (ended == pid)
            break;
        if (ended < 0 && errno != EINTR) {
            // Reaped elsewhere: nothing is known of how it ended.
            outcome.status = Outcome::Signalled;
            outcome.code = 0;
            return outcome;
        }
        if (ended == 0 && remainingMs(clock, limits.waitMs) == 0) {
            outcome.status = Outcome::TimedOut;
            stopped = true;
            continue;
        }
        if (ended == 0)
            ::usleep(1000);
    }
    if (stopped)
        return outcome;
    if (WIFEXITED(status)) {
        outcome.status = Outcome::Exited;
        outcome.code = WEXITSTATUS(status);
    } else {
        outcome.status = Outcome::Signalled;
        outcome.code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return outcome;
}

} // namespace LimitedChild
