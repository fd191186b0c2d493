/*
 * Registers an exit handler once, before the engine's first object is made. While the state is
 * Starting, that handler replaces the usual exit with one line on standard error and an immediate
 * _exit.
 */
#include "platform/browser/EngineExitGuard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
enum class State
{
    Idle,
    Starting,
    Started
};

std::atomic<State> state{State::Idle};

// Copied before the start, so that the exit handler needs nothing that another one may have freed.
char programName[256];
char cause[256];

void copyText(char (&to)[256], const QByteArray& from)
{
    // Cut to 255 bytes so the terminating zero always fits.
    const size_t size = qMin(size_t(from.size()), sizeof to - 1);
    std::memcpy(to, from.constData(), size);
    to[size] = '\0';
}

void writeAll(const char* text, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, size);
        // On an error or when nothing is written, give up, since there is nowhere else to report.
        if (written <= 0) {
            return;
        }
        text += written;
        size -= size_t(written);
    }
}

QByteArray failureLine()
{
    QByteArray line(programName);
    line += ": the browser engine could not start";
    if (cause[0] != '\0') {
        line += ": ";
        line += cause;
    }
    line += '\n';
    return line;
}

// Runs before every exit handler registered before it: Qt's statics, the singletons' holders.
void onExit(int status, void*)
{
    if (state.load() != State::Starting) {
        return;
    }
    // Buffered output is flushed first, since _exit skips stdio's own flush.
    std::fflush(nullptr);
    const QByteArray line = failureLine();
    writeAll(line.constData(), size_t(line.size()));
    ::_exit(status != 0 ? status : EXIT_FAILURE);
}
} // namespace

void EngineExitGuard::starting(const QByteArray& name, const QByteArray& likelyCause)
{
    // Works only from Idle. If on_exit fails to register, the state stays Idle, and a later call
    // may try again.
    if (state.load() != State::Idle || ::on_exit(onExit, nullptr) != 0) {
        return;
    }
    copyText(programName, name);
    copyText(cause, likelyCause);
    state.store(State::Starting);
}

void EngineExitGuard::started()
{
    state.store(State::Started);
}
