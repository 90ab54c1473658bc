/*
 * Finds an opener program and launches it through a short-lived shell that hands it the address.
 * open() prepares the child's descriptors, signals and session, spawns the shell, then waits for
 * that shell alone, so the caller is held up briefly and not for as long as the browser runs.
 */
#include "base/browseropener.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace BrowserOpener {

namespace {

QString opener()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (found.isEmpty()) {
        const QString browser = qEnvironmentVariable("BROWSER");
        if (!browser.isEmpty())
            found = QStandardPaths::findExecutable(browser);
    }
    return found;
}

} // namespace

bool open(const QString &address)
{
    const QString program = opener();
    if (program.isEmpty())
        return false;
    const QByteArray programName = QFile::encodeName(program);
    const QByteArray url = address.toUtf8();

    // The shell starts the opener in the background and ends at once: the
    // opener is nobody's child of ours, so it leaves no zombie behind, and a
    // session of its own keeps it from the terminal's signals.
    char sh[] = "/bin/sh";
    char dashC[] = "-c";
    // $0 is the program and $@ the address, both passed as arguments and quoted: a space or '&' in
    // the address reaches the opener as text and is not read as shell syntax.
    char script[] = "\"$0\" \"$@\" &";
    char *const argv[] = {sh,
                          dashC,
                          script,
                          const_cast<char *>(programName.constData()),
                          const_cast<char *>(url.constData()),
                          nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The chain stops at the first step that fails, and nothing is spawned then. Closing starts at
    // 3, so the new standard input and our output and error stay open. The empty mask and default
    // actions keep the child from inheriting signals that this process blocks or ignores.
    const bool prepared =
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
        posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF) == 0;
    pid_t shell = -1;
    const bool started =
        prepared && posix_spawn(&shell, argv[0], &actions, &attributes, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (!started)
        return false;
    int status = 0;
    // A signal can interrupt the wait; giving up then would leave the ended shell as a zombie.
    while (::waitpid(shell, &status, 0) < 0 && errno == EINTR) {
    }
    // Zero says that the shell put the opener in the background, not that a page was shown.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace BrowserOpener
