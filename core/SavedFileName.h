#pragma once

#include "core/PendingFile.h"

#include <QString>

// The one way outside text (a ringtone's name from the service, the suffix of an address) becomes
// the name of a file the client saves. Any thread.
class SavedFileName
{
public:
    // The longest name a folder takes for a file written through PendingFile, in UTF-8 bytes: the
    // folder's limit (255 where it cannot be told) less the temporary suffix.
    static int longestIn(const QString& folder);
    static constexpr int kLongestIn255 = 255 - PendingFile::kTemporarySuffixBytes;

    // text as one file name, followed by suffix (the client's own, such as ".m4r"), in at most
    // maxBytes of UTF-8. Path separators and the other characters Windows does not allow in a file
    // name (\ : * ? " < > |), controls (C0, DEL, C1), format characters (bidi controls, zero-width
    // characters, the byte-order mark), line and paragraph separators, half surrogate pairs and
    // U+FFFD each become "_"; blanks at either end go; a name that is then empty or only points ("", ".",
    // "..", blanks, points and blanks) is fallback instead; a longer one is cut at a character boundary to
    // fit.
    static QString fromText(const QString& text, const QString& suffix, const QString& fallback,
                            int maxBytes);
};
