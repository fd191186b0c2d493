// libFuzzer target: any error page text gives an error name found in it, or none, and every name
// gives a Chromium error number.
#include "FuzzSupport.h"
#include "platform/browser/NetError.h"

namespace {
using fuzz::check;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QString name = NetError::findName(text);
    if (!name.isEmpty()) {
        check(name.startsWith(QLatin1String("ERR_")) && text.contains(name));
    }
    const int code = NetError::codeForName(name);
    check(code < 0 && code >= -999);
    check(NetError::codeForName(text) < 0);
    return 0;
}
