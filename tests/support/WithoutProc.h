#pragma once

#include "ChildProcess.h"

#include <QStringList>

// A child run of the test binary itself (selfPath() plus arguments, usually "--child ...") in a
// mount namespace of its own, where the child covers /proc once it has started (ProcCover), as a
// sandbox without /proc has it. Through unshare -m as root, unshare -Urm (a user namespace too)
// otherwise; canRunWithoutProc is false where neither can be made, and the caller skips.
bool canRunWithoutProc();
ChildResult runSelfWithoutProc(const QStringList& arguments, int timeoutMs);
// The same child's command line (program first) and what it adds to environment, for a caller
// that starts it under another program.
QStringList selfWithoutProcCommand(const QStringList& arguments, QProcessEnvironment* environment);

// In such a child: /proc is covered by an empty file system while this lives, and back when it
// goes (the sanitizers read it at exit). Inactive unless this process is in a mount namespace of
// its own that its parent made for it, so that no other process ever loses /proc.
class ProcCover
{
public:
    ProcCover();
    ~ProcCover();
    ProcCover(const ProcCover&) = delete;
    ProcCover& operator=(const ProcCover&) = delete;

    bool isActive() const { return _active; }

private:
    bool _active = false;
};
