/*
 * Edits one property in a widget's style sheet by parsing the present sheet into sections,
 * changing or adding the property, and writing every parsed section back in the layout that
 * sectionToText writes and parseSheet reads back. setStyle splits a property string and sends each
 * pair through setStyleProperty, so each pair reparses the sheet the previous one wrote. Only
 * parseSheet uses instance state, the _state line counter; the other helpers are static.
 */
#include "shell/StyleSheetHelper.h"

#include "core/Helpers.h"

#include <QStringList>
#include <QWidget>
#include <QtDebug>

namespace {
const QString kColon = QStringLiteral(":");
}

void StyleSheetHelper::setStyle(QWidget* widget, const QString& section, const QString& styleText)
{
    // Empty parts are skipped, so "color:red;;margin:0" gives two parts; a part splitKeyValue
    // rejects is logged and left out while the others still apply.
    const QStringList parts = styleText.trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QString key;
        QString value;
        if (!splitKeyValue(part, kColon, &key, &value)) {
            qCritical("wrong style:%s", qUtf8Printable(part));
            continue;
        }
        setStyleProperty(widget, section, key, value);
    }
}

void StyleSheetHelper::setStyleProperty(QWidget* widget, const QString& section, const QString& key,
                                        const QString& value)
{
    if (widget == nullptr) {
        qCritical("empty widget");
        return;
    }
    // Trimming first means a sheet of only whitespace counts as empty and simply gets the new
    // section.
    widget->setStyleSheet(updateSheetText(widget->styleSheet().trimmed(), section, key, value));
}

QString StyleSheetHelper::updateSheetText(const QString& sheet, const QString& section, const QString& key,
                                          const QString& value)
{
    // Example: "QLabel\n{\ncolor:red;\n}" with section QLabel, key color, value blue becomes
    // "QLabel\n{\ncolor:blue;\n}\n"; anything parseSheet does not return is dropped from the
    // rewritten sheet.
    if (sheet.isEmpty()) {
        return newSectionText(section, key, value);
    }
    QVector<StyleSheetSection> sections = parseSheet(sheet);
    setSectionProperty(&sections, section, key, value);
    return sheetToText(sections);
}

QVector<StyleSheetSection> StyleSheetHelper::parseSheet(const QString& text)
{
    QVector<StyleSheetSection> sections;
    StyleSheetSection current;
    // A whole sheet: what an earlier sheet left open on this editor must not swallow its first lines.
    _state = 0;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        switch (_state) {
        case 0:
            // Lines of only whitespace trim to empty and are passed over before a selector is
            // taken.
            if (!line.isEmpty()) {
                current = StyleSheetSection{line, {}};
                _state = 1;
            }
            break;
        case 1:
            _state = 2;
            break;
        case 2:
            // Only these closing lines end a section; one still open when the text ends is not
            // returned.
            if (line == QLatin1String("}") || line == QLatin1String("};") || line == QLatin1String("} ;")) {
                _state = 3;
                sections.append(current);
                _state = 0;
            } else {
                // A property line that does not parse is logged and skipped; the section stays
                // open.
                parseLine(line, &current);
            }
            break;
        default:
            _state = 0;
            break;
        }
    }
    return sections;
}

bool StyleSheetHelper::parseLine(const QString& line, StyleSheetSection* section)
{
    QString text = line;
    // Only one trailing ';' is chopped, so "color:red;" is split as "color:red", and a line of
    // just ";" becomes empty and is rejected.
    if (text.endsWith(QLatin1Char(';'))) {
        text.chop(1);
    }
    QString key;
    QString value;
    if (text.isEmpty() || !splitKeyValue(text, kColon, &key, &value)) {
        qCritical("wrong style:%s", qUtf8Printable(line));
        return false;
    }
    section->properties.append(qMakePair(key, value));
    return true;
}

int StyleSheetHelper::findSection(const QVector<StyleSheetSection>& sections, const QString& name)
{
    // Case is ignored but spacing is not: "QLabel#a" matches "qlabel#A", "QLabel #a" does not;
    // with repeated names the first wins.
    const QString wanted = name.toLower();
    for (int i = 0; i < sections.size(); ++i) {
        if (sections[i].name.toLower() == wanted) {
            return i;
        }
    }
    return -1;
}

int StyleSheetHelper::findProperty(const StyleSheetSection& section, const QString& key)
{
    const QString wanted = key.toLower();
    for (int i = 0; i < section.properties.size(); ++i) {
        // Keys also match case-insensitively; with duplicate keys only the first is updated and
        // the later ones are written back unchanged.
        if (section.properties[i].first.toLower() == wanted) {
            return i;
        }
    }
    return -1;
}

void StyleSheetHelper::setSectionProperty(QVector<StyleSheetSection>* sections, const QString& section,
                                          const QString& key, const QString& value)
{
    const int index = findSection(*sections, section);
    if (index < 0) {
        appendSection(sections, section, key, value);
        return;
    }
    StyleSheetSection& found = (*sections)[index];
    const int property = findProperty(found, key);
    if (property < 0) {
        // A new key goes after the existing ones, so their order is kept.
        found.properties.append(qMakePair(key, value));
    } else {
        found.properties[property].second = value;
    }
}

void StyleSheetHelper::appendSection(QVector<StyleSheetSection>* sections, const QString& section,
                                     const QString& key, const QString& value)
{
    sections->append(StyleSheetSection{section, {qMakePair(key, value)}});
}

QString StyleSheetHelper::newSectionText(const QString& section, const QString& key, const QString& value)
{
    return sectionToText(StyleSheetSection{section, {qMakePair(key, value)}});
}

QString StyleSheetHelper::sheetToText(const QVector<StyleSheetSection>& sections)
{
    QString text;
    for (const StyleSheetSection& section : sections) {
        text += sectionToText(section);
    }
    return text;
}

QString StyleSheetHelper::sectionToText(const StyleSheetSection& section)
{
    // Example: {"QLabel", [("color", "red")]} gives "QLabel\n{\ncolor:red;\n}\n".
    QString text = QStringLiteral("%1\n{\n").arg(section.name);
    for (const auto& property : section.properties) {
        text += QStringLiteral("%1:%2;\n").arg(property.first, property.second);
    }
    return text + QStringLiteral("}\n");
}
