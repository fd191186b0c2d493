// libFuzzer target: any style sheet edited a property at a time gives a sheet in the editor's own
// layout without a crash, that holds the property set, and that an edit of the same property again
// leaves as it is. One editor used again edits as a new one does.
#include "FuzzSupport.h"
#include "shell/StyleSheetHelper.h"

#include <QRegularExpression>

namespace {
using fuzz::check;

// Names and values that the editor's layout can hold: one line, no braces, no separators in a key.
bool writable(const QString& text, const QString& forbidden)
{
    if (text.isEmpty() || text != text.trimmed()) {
        return false;
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || forbidden.contains(c) || c.isSpace()) {
            return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQtMessages();
    // sheet, section, key, value
    const QStringList parts = fuzz::fields(data, size, 4);
    const QString& sheet = parts.at(0);
    const QString& section = parts.at(1);
    const QString& key = parts.at(2);
    const QString& value = parts.at(3);

    StyleSheetHelper editor;
    const QString edited = editor.updateSheetText(sheet, section, key, value);
    // Whatever the first sheet left open, the next one is read from its start.
    check(editor.updateSheetText(sheet, section, key, value) == edited);
    if (!writable(section, QStringLiteral("{};")) || !writable(key, QStringLiteral("{};:")) ||
        !writable(value, QStringLiteral("{};"))) {
        return 0;
    }
    StyleSheetHelper reader;
    const QVector<StyleSheetSection> sections = reader.parseSheet(edited);
    const int found = StyleSheetHelper::findSection(sections, section);
    check(found >= 0);
    const int property = StyleSheetHelper::findProperty(sections.at(found), key);
    check(property >= 0);
    check(sections.at(found).properties.at(property).second == value);
    // Written in its own layout, the sheet reads back to the same text.
    check(StyleSheetHelper().updateSheetText(edited, section, key, value) == edited);
    check(editor.updateSheetText(edited, section, key, value) == edited);
    return 0;
}
