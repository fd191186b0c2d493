// libFuzzer target: any UTF-16 text read by the lenient JSON reader ends without a crash, a hang
// or a read outside the text, and a true flag never comes with a half-read container.
#include "web/JsonTextReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Half the inputs as UTF-16 code units (lone surrogates included), half as UTF-8.
    QString text;
    if (size > 2 && (data[0] & 1)) {
        std::vector<char16_t> units((size - 1) / 2);
        std::memcpy(units.data(), data + 1, units.size() * sizeof(char16_t));
        text = QString::fromUtf16(units.data(), static_cast<int>(units.size()));
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    }
    bool success = false;
    const QVariant value = readJsonText(text, success);
    if (success && !text.isEmpty() && !value.isValid()) {
        // Only null (or a text starting with it) reads as an invalid value with success.
        int index = 0;
        if (nextJsonToken(text, index) != JsonToken::NullWord) {
            abort();
        }
    }
    return 0;
}
