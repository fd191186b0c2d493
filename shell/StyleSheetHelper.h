#pragma once

#include "shell/StyleSheetSection.h"

#include <QString>
#include <QVector>

class QWidget;

// Sets single properties in one named section of a widget's style sheet and writes the whole sheet
// back in its own layout: the selector line, "{" on a line of its own, one "key:value;" a line,
// "}". A sheet in any other layout (the usual one-line Qt form) is not understood and is replaced.
// A new editor for each change; main thread only.
class StyleSheetHelper
{
public:
    // styleText: "key:value;key:value"; every property goes into section.
    void setStyle(QWidget* widget, const QString& section, const QString& styleText);
    void setStyleProperty(QWidget* widget, const QString& section, const QString& key, const QString& value);
    QString updateSheetText(const QString& sheet, const QString& section, const QString& key,
                            const QString& value);

    QVector<StyleSheetSection> parseSheet(const QString& text);
    static bool parseLine(const QString& line, StyleSheetSection* section);
    static int findSection(const QVector<StyleSheetSection>& sections, const QString& name);
    static int findProperty(const StyleSheetSection& section, const QString& key);
    static void setSectionProperty(QVector<StyleSheetSection>* sections, const QString& section,
                                   const QString& key, const QString& value);
    static void appendSection(QVector<StyleSheetSection>* sections, const QString& section,
                              const QString& key, const QString& value);
    static QString newSectionText(const QString& section, const QString& key, const QString& value);
    static QString sheetToText(const QVector<StyleSheetSection>& sections);
    static QString sectionToText(const StyleSheetSection& section);

private:
    // Moves of the parser, one trimmed line at a time:
    //
    // | state | line                 | to  | effect                                    |
    // |-------|----------------------|-----|-------------------------------------------|
    // | 0     | empty                | 0   | skipped                                   |
    // | 0     | anything else        | 1   | a new current section with that name      |
    // | 1     | anything             | 2   | taken for the opening brace               |
    // | 2     | "}", "};", "} ;"     | 0   | the current section is appended (via 3)   |
    // | 2     | anything else        | 2   | a property line                           |
    int _state = 0;
};
