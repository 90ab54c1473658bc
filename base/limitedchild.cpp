#include "base/limitedchild.h"

#include "base/messages.h"
#include "base/result.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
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

QString startErrorText(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ProcessText::programMissing();
    case EACCES:
    case EPERM:
        return FileText::permissionDenied();
    case ENOEXEC:
    case EISDIR:
    case ELIBBAD:
        return ProcessText::notAProgram();
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
        return ProcessText::outOfResources();
    default:
        return ProcessText::otherStartError(qt_error_string(error));
    }
}

Outcome notStarted(int error)
{
    Outcome outcome;
    outcome.status = Outcome::NotStarted;
    outcome.error = startErrorText(error);
    return outcome;
}

// A descriptor of this side, closed with its owner. It is kept above the
// standard three, so that placing the child's own on 0, 1 and 2 can never
// overwrite one with another.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
        if (m_fd >= 0 && m_fd <= 2) {
            m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
        }
    }
    Descriptor(Descriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { close(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

struct Pipe
{
    Descriptor read;
    Descriptor write;
};

Expected<Pipe, int> makePipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return failed(errno);
    Pipe pipe{Descriptor(ends[0]), Descriptor(ends[1])};
    if (!pipe.read.valid() || !pipe.write.valid())
        return failed(errno);
    return pipe;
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

// Everything the child needs, made before it is started: between the vfork and
// the exec nothing may be allocated.
struct Prepared
{
    std::vector<QByteArray> command; // the program's path, then its arguments
    std::vector<Limit> limits;
    int descriptors = 0; // those below are closed one by one should close_range fail
    Descriptor input;    // the input, in a file in memory
    Pipe output;
    Pipe report;        // why the child could not start the program: an errno value
    Descriptor silence; // its standard error, /dev/null
};

Expected<Prepared, int> prepare(const QString &program, const QStringList &arguments,
                                const QByteArray &input, const Limits &limits)
{
    Prepared prepared;
    prepared.command.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        prepared.command.push_back(argument.toLocal8Bit());

    // The CPU limit holds should this side be held up past the wall time: its
    // soft value sends SIGXCPU, the hard one a second later SIGKILL. Writing a
    // file meets SIGXFSZ; its standard error is no file.
    const auto cpu = static_cast<rlim_t>(qMax(1, limits.cpuSeconds));
    const auto files = static_cast<rlim_t>(qMax(4, limits.openFiles));
    prepared.limits = {
        {RLIMIT_CORE, 0, 0},
        {RLIMIT_FSIZE, 0, 0},
        {RLIMIT_NOFILE, files, files},
        {RLIMIT_CPU, cpu, cpu + 1},
    };
#ifndef VARNICK_NO_ADDRESS_LIMIT
    const auto bytes = static_cast<rlim_t>(limits.addressSpaceBytes);
    if (bytes > 0)
        prepared.limits.push_back({RLIMIT_AS, bytes, bytes});
#endif
    struct rlimit descriptorLimit = {};
    ::getrlimit(RLIMIT_NOFILE, &descriptorLimit);
    prepared.descriptors = static_cast<int>(qMin<rlim_t>(descriptorLimit.rlim_cur, 65536));

    // The input lies in a file in memory: the child reads it at its own pace,
    // and this side neither blocks on a full pipe nor meets SIGPIPE when the
    // child ends early.
    prepared.input = Descriptor(::memfd_create("varnick-input", MFD_CLOEXEC));
    if (!prepared.input.valid() || !writeAll(prepared.input.get(), input) ||
        ::lseek(prepared.input.get(), 0, SEEK_SET) != 0)
        return failed(errno);
    prepared.silence = Descriptor(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!prepared.silence.valid())
        return failed(errno);
    Expected<Pipe, int> output = makePipe();
    if (!output)
        return failed(output.reason());
    prepared.output = std::move(*output);
    Expected<Pipe, int> report = makePipe();
    if (!report)
        return failed(report.reason());
    prepared.report = std::move(*report);
    return prepared;
}

struct ChildSetup
{
    int input;
    int output;
    int silence;
    int report;
    pid_t parent;
    const char *path;
    char *const *argv;
    const Limit *limits;
    int limitCount;
    int descriptors;
};

// The child's last words when a step before the exec fails: the step's errno.
[[noreturn]] void failedToStart(int report)
{
    const int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

// Runs in the child of vfork, which shares this process's memory until the
// exec: system calls only, touching nothing of the caller's but errno. All
// signals are blocked on entry, so that no handler of this process runs there;
// each goes back to its default before they are unblocked. Any step that fails
// reports its errno value on report, so that the caller tells "could not
// start" from a crash; the exec closes report.
[[noreturn]] void becomeChild(const ChildSetup &setup)
{
    int report = setup.report;
    // A group of its own, which the caller ends as a whole; and an end with
    // the thread that waits for it, should this process die first.
    if (::setpgid(0, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        failedToStart(report);
    if (::getppid() != setup.parent)
        ::_exit(127);
    if (::dup2(setup.input, STDIN_FILENO) < 0 || ::dup2(setup.output, STDOUT_FILENO) < 0 ||
        ::dup2(setup.silence, STDERR_FILENO) < 0)
        failedToStart(report);
    constexpr int reportFd = 3;
    if (report != reportFd) {
        if (::dup3(report, reportFd, O_CLOEXEC) < 0)
            failedToStart(report);
        report = reportFd;
    }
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
    for (int i = 0; i < setup.limitCount; ++i) {
        const struct rlimit value = {setup.limits[i].soft, setup.limits[i].hard};
        if (::setrlimit(setup.limits[i].resource, &value) != 0)
            failedToStart(report);
    }
    ::execv(setup.path, setup.argv);
    failedToStart(report);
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

void reapNow(pid_t pid, int *status)
{
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// Starts the child; on return this side holds only the read end of its output.
Expected<pid_t, int> spawn(Prepared &prepared)
{
    std::vector<char *> argv;
    for (QByteArray &text : prepared.command)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const ChildSetup setup{prepared.input.get(),
                           prepared.output.write.get(),
                           prepared.silence.get(),
                           prepared.report.write.get(),
                           ::getpid(),
                           argv.front(),
                           argv.data(),
                           prepared.limits.data(),
                           static_cast<int>(prepared.limits.size()),
                           prepared.descriptors};

    // vfork, not fork: the window's process maps hundreds of megabytes, whose
    // page tables a fork copies and whose copy the exec then tears down, tens
    // of milliseconds each on a busy machine.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = startChild(setup);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    prepared.input.close();
    prepared.output.write.close();
    prepared.report.write.close();
    prepared.silence.close();
    if (pid < 0)
        return failed(forkError);
    const int error = startError(prepared.report.read.get());
    prepared.report.read.close();
    if (error != 0) {
        int status = 0;
        reapNow(pid, &status);
        return failed(error);
    }
    return pid;
}

int remainingMs(const QElapsedTimer &clock, int waitMs)
{
    return static_cast<int>(qMax<qint64>(0, waitMs - clock.elapsed()));
}

// Reads the child's output to its end. False when it had to be stopped: the
// status says why.
bool collect(const Descriptor &output, const QElapsedTimer &clock, const Limits &limits,
             Outcome *outcome)
{
    char buffer[65536];
    for (;;) {
        const int left = remainingMs(clock, limits.waitMs);
        struct pollfd ready = {output.get(), POLLIN, 0};
        const int polled = left > 0 ? ::poll(&ready, 1, left) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            outcome->status = Outcome::TimedOut;
            return false;
        }
        const ssize_t got = ::read(output.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true; // the end of its output
        if (outcome->output.size() + got > limits.maxOutputBytes) {
            outcome->status = Outcome::TooMuch;
            return false;
        }
        outcome->output.append(buffer, static_cast<int>(got));
    }
}

// Having closed its output the child is ending; it is stopped all the same
// when it does not within the time left. It is waited for without being
// reaped, so that its pid still names its group while the group is ended;
// then it is reaped.
void reap(pid_t pid, bool running, const QElapsedTimer &clock, const Limits &limits,
          Outcome *outcome)
{
    while (running) {
        siginfo_t info = {};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
            if (errno == EINTR)
                continue;
            // Reaped elsewhere: nothing is known of how it ended, and its pid
            // may name another group by now.
            outcome->status = Outcome::Signalled;
            outcome->code = 0;
            return;
        }
        if (info.si_pid == pid)
            break;
        if (remainingMs(clock, limits.waitMs) == 0) {
            outcome->status = Outcome::TimedOut;
            running = false;
            break;
        }
        ::usleep(1000);
    }
    ::kill(-pid, SIGKILL);
    int status = 0;
    reapNow(pid, &status);
    if (!running)
        return;
    if (WIFEXITED(status)) {
        outcome->status = Outcome::Exited;
        outcome->code = WEXITSTATUS(status);
    } else {
        outcome->status = Outcome::Signalled;
        outcome->code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
}

} // namespace

Outcome run(const QString &program, const QStringList &arguments, const QByteArray &input,
            const Limits &limits)
{
    QElapsedTimer clock;
    clock.start();
    Expected<Prepared, int> prepared = prepare(program, arguments, input, limits);
    if (!prepared)
        return notStarted(prepared.reason());
    const Expected<pid_t, int> pid = spawn(*prepared);
    if (!pid)
        return notStarted(pid.reason());
    Outcome outcome;
    const bool ended = collect(prepared->output.read, clock, limits, &outcome);
    prepared->output.read.close();
    reap(*pid, ended, clock, limits, &outcome);
    return outcome;
}

} // namespace LimitedChild
