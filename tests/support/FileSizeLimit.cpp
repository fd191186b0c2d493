#include "FileSizeLimit.h"

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &_previousLimit) != 0) {
        return;
    }
    // Going past the limit also raises SIGXFSZ, which would end the test.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGXFSZ, &ignore, &_previousAction) != 0) {
        return;
    }
    rlimit limit = _previousLimit;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        ::sigaction(SIGXFSZ, &_previousAction, nullptr);
        return;
    }
    _active = true;
}

FileSizeLimit::~FileSizeLimit()
{
    if (_active) {
        ::setrlimit(RLIMIT_FSIZE, &_previousLimit);
        ::sigaction(SIGXFSZ, &_previousAction, nullptr);
    }
}
