#include "web/WebMessageSink.h"

#include <QAtomicPointer>

namespace {
QAtomicPointer<WebMessageSink> s_installed{nullptr};
} // namespace

WebMessageSink* WebMessageSink::installed()
{
    return s_installed.loadAcquire();
}

void WebMessageSink::install(WebMessageSink* sink)
{
    s_installed.storeRelease(sink);
}

void WebMessageSink::uninstall(WebMessageSink* sink)
{
    s_installed.testAndSetOrdered(sink, nullptr);
}
