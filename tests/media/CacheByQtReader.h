#pragma once

// catch.dat as Qt's reader gives it: the whole file through QJsonDocument::fromJson, each entry's
// texts by QJsonValue::toString and its like flag by QJsonValue::toInt, as the play list took them
// from a QJsonDocument. PlayListCacheReader must give the same within its own bounds: at most
// kMostDepth nested arrays and objects, each text cut to its first mostChars UTF-16 units (a pair
// the bound would split kept whole). Header only: the fuzz target builds it without the test
// libraries.
#include "media/PlayListCacheReader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVector>

#if defined(__SANITIZE_ADDRESS__)
#define TUVO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUVO_LEAK_CHECKED 1
#endif
#endif
#ifdef TUVO_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

struct CacheByQtReader
{
    static constexpr int kMostDepth = 512;
    // Qt 5.15 keeps the last of a key given twice by sorting an object's members with std::sort,
    // which keeps equal keys in their order only up to this many members; in a larger object the
    // one kept is whatever the sort leaves (of 17 "id" members, the second).
    static constexpr int kMostOrderedMembers = 16;

    PlayListCacheReader::Outcome outcome = PlayListCacheReader::Outcome::NoList;
    QVector<PlayListItem> entries; // the whole list, not only what the reader's caller takes
    bool lastKeyWins = true;       // no object is too large for Qt to keep the last of a key given twice

    static CacheByQtReader read(const QByteArray& bytes, int mostChars)
    {
        CacheByQtReader result;
        QJsonParseError error;
#ifdef TUVO_LEAK_CHECKED
        // Qt 5.15's parser loses the array or object that a key given again replaces; the stack
        // of a deeply nested one is too long for a suppression to find fromJson in it.
        const __lsan::ScopedDisabler qtsOwnLeak;
#endif
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        int depth = 0;
        int widest = 0;
        shape(bytes, &depth, &widest);
        result.lastKeyWins = widest <= kMostOrderedMembers;
        if (error.error != QJsonParseError::NoError || depth > kMostDepth) {
            result.outcome = PlayListCacheReader::Outcome::Malformed;
            return result;
        }
        const QJsonObject object = document.object();
        if (!object.contains(QStringLiteral("arr"))) {
            return result;
        }
        result.outcome = PlayListCacheReader::Outcome::Read;
        for (const QJsonValue& element : object.value(QStringLiteral("arr")).toArray()) {
            const QJsonObject entry = element.toObject();
            PlayListItem item;
            item.id = cut(entry.value(QStringLiteral("id")).toString(), mostChars);
            item.name = cut(entry.value(QStringLiteral("name")).toString(), mostChars);
            item.len = cut(entry.value(QStringLiteral("len")).toString(), mostChars);
            item.like = entry.value(QStringLiteral("like")).toInt();
            result.entries.append(item);
        }
        return result;
    }

    // The deepest nesting of arrays and objects in a JSON text and the most members of one of its
    // objects, as written (Qt's document has lost the members a key given again replaced): read
    // off the brackets and commas outside texts, which is exact for a valid text.
    static void shape(const QByteArray& bytes, int* depth, int* widest)
    {
        struct Open
        {
            bool object;
            bool empty;
            int commas;
        };
        QVector<Open> open;
        bool inText = false;
        for (int i = 0; i < bytes.size(); ++i) {
            const char c = bytes.at(i);
            if (inText) {
                i += c == '\\' ? 1 : 0;
                inText = c != '"';
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                continue;
            }
            if (c == '}' || c == ']') {
                if (!open.isEmpty()) {
                    const Open closed = open.takeLast();
                    *widest = qMax(*widest, closed.object && !closed.empty ? closed.commas + 1 : 0);
                }
                continue;
            }
            if (!open.isEmpty()) {
                open.last().empty = false;
                open.last().commas += c == ',' ? 1 : 0;
            }
            inText = c == '"';
            if (c == '{' || c == '[') {
                open.append(Open{c == '{', true, 0});
                *depth = qMax(*depth, int(open.size()));
            }
        }
    }

    static QString cut(const QString& text, int most)
    {
        if (text.size() <= most) {
            return text;
        }
        const bool splitsPair =
            most > 0 && text.at(most - 1).isHighSurrogate() && text.at(most).isLowSurrogate();
        return text.left(splitsPair ? most + 1 : most);
    }
};
