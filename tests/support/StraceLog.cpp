#include "StraceLog.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {
const QSet<QByteArray> kNamings{"rename", "renameat", "renameat2", "linkat"};
const QSet<QByteArray> kFlushes{"fsync", "fdatasync"};
const QSet<QByteArray> kWrites{"write", "pwrite64", "writev", "pwritev", "pwritev2"};
const QByteArray kUnfinished = " <unfinished ...>";
const QByteArray kProcFd = "/proc/self/fd/";

// Quotes and brackets in strace's text, followed a character at a time.
struct Nesting
{
    int depth = 0;
    bool quoted = false;
    bool escaped = false;

    // Whether c stands outside quotes; depth then counts the brackets open after it.
    bool pass(char c)
    {
        if (quoted) {
            escaped = !escaped && c == '\\';
            quoted = escaped || c != '"';
            return false;
        }
        quoted = c == '"';
        depth += (c == '(' || c == '[' || c == '{' || c == '<') ? 1 : 0;
        depth -= (c == ')' || c == ']' || c == '}' || c == '>') ? 1 : 0;
        return !quoted;
    }
};

// The arguments of a call, split at its top-level commas (not inside quotes, brackets or the
// path strace adds to a descriptor).
QList<QByteArray> splitArguments(const QByteArray& text)
{
    QList<QByteArray> arguments;
    QByteArray current;
    Nesting nesting;
    for (const char c : text) {
        if (nesting.pass(c) && c == ',' && nesting.depth == 0) {
            arguments << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.trimmed().isEmpty()) {
        arguments << current.trimmed();
    }
    return arguments;
}

// The bytes strace showed with C escapes, up to the closing quote or bracket.
QByteArray unescape(const QByteArray& text, int from, char end)
{
    QByteArray bytes;
    for (int i = from; i < text.size() && text.at(i) != end; ++i) {
        char c = text.at(i);
        if (c == '\\' && i + 1 < text.size()) {
            c = text.at(++i);
            if (c == 'x') {
                const int digits = qMin(2, int(text.size()) - i - 1);
                bytes += char(text.mid(i + 1, digits).toInt(nullptr, 16));
                i += digits;
                continue;
            }
            if (c >= '0' && c <= '7') {
                int length = 1;
                while (length < 3 && i + length < text.size() && text.at(i + length) >= '0' &&
                       text.at(i + length) <= '7') {
                    ++length;
                }
                bytes += char(text.mid(i, length).toInt(nullptr, 8));
                i += length - 1;
                continue;
            }
            static const QHash<char, char> named{{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'v', '\v'},
                                                 {'f', '\f'}, {'a', '\a'}, {'b', '\b'}, {'e', '\x1b'}};
            c = named.value(c, c);
        }
        bytes += c;
    }
    return bytes;
}

QByteArray unquote(const QByteArray& argument)
{
    return argument.startsWith('"') ? unescape(argument, 1, '"') : QByteArray();
}

QByteArray cleanPath(const QByteArray& path)
{
    return QFile::encodeName(QDir::cleanPath(QFile::decodeName(path)));
}
} // namespace

QStringList StraceLog::arguments(const QString& traceFile, const QStringList& extra)
{
    return QStringList{QStringLiteral("-f"),
                       QStringLiteral("-y"),
                       QStringLiteral("-e"),
                       QStringLiteral("trace=fsync,fdatasync,linkat,renameat2,rename,renameat,write,pwrite64,"
                                      "writev,pwritev,pwritev2"),
                       QStringLiteral("-o"),
                       traceFile}
           << extra;
}

bool StraceLog::read(const QString& traceFile, const QString& workingFolder)
{
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    _calls.clear();
    _workingFolder = QFile::encodeName(workingFolder);
    QHash<int, QByteArray> unfinished;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        line.chop(line.endsWith('\n') ? 1 : 0);
        int at = 0;
        while (at < line.size() && line.at(at) >= '0' && line.at(at) <= '9') {
            ++at;
        }
        const int thread = line.left(at).toInt();
        const QByteArray text = line.mid(at).trimmed();
        if (text.endsWith(kUnfinished)) {
            unfinished.insert(thread, text.left(text.size() - kUnfinished.size()));
        } else if (text.startsWith("<... ")) {
            const int resumed = text.indexOf("resumed>");
            if (resumed > 0) {
                addCall(thread, unfinished.take(thread) + text.mid(resumed + 8));
            }
        } else {
            addCall(thread, text);
        }
    }
    return true;
}

void StraceLog::addCall(int thread, const QByteArray& text)
{
    const int open = text.indexOf('(');
    if (open <= 0) {
        return; // a signal, an exit
    }
    Nesting nesting;
    int close = -1;
    for (int i = open; i < text.size() && close < 0; ++i) {
        if (nesting.pass(text.at(i)) && nesting.depth == 0) {
            close = i;
        }
    }
    const int equals = close < 0 ? -1 : text.indexOf(" = ", close);
    if (equals < 0) {
        return; // never ended (the process went first)
    }
    Call call;
    call.thread = thread;
    call.name = text.left(open);
    call.arguments = splitArguments(text.mid(open + 1, close - open - 1));
    const QByteArray result = text.mid(equals + 3);
    call.succeeded = !result.isEmpty() && result.at(0) >= '0' && result.at(0) <= '9';
    call.injected = result.endsWith("(INJECTED)");
    _calls << call;
}

StraceLog::Descriptor StraceLog::descriptorOf(const QByteArray& argument)
{
    Descriptor descriptor;
    const int bracket = argument.indexOf('<');
    const QByteArray number = bracket < 0 ? argument : argument.left(bracket);
    descriptor.number = number == "AT_FDCWD" ? -100 : number.toInt();
    if (bracket >= 0) {
        descriptor.path = unescape(argument, bracket + 1, '>');
    }
    return descriptor;
}

QByteArray StraceLog::pathOf(const Call& call, int folderArgument, int nameArgument) const
{
    const QByteArray name = unquote(call.arguments.value(nameArgument));
    if (name.startsWith('/')) {
        return cleanPath(name);
    }
    QByteArray folder =
        folderArgument < 0 ? QByteArray() : descriptorOf(call.arguments.value(folderArgument)).path;
    if (folder.isEmpty()) {
        folder = _workingFolder;
    }
    return cleanPath(folder + '/' + name);
}

QByteArray StraceLog::folderOf(const QByteArray& path)
{
    return cleanPath(path.left(qMax(1, path.lastIndexOf('/'))));
}

int StraceLog::naming(const QByteArray& path, Source* source, int before) const
{
    for (int i = qMin(before, int(_calls.size())) - 1; i >= 0; --i) {
        const Call& call = _calls.at(i);
        if (!call.succeeded || !kNamings.contains(call.name)) {
            continue;
        }
        const bool twoPaths = call.name == "rename";
        if (pathOf(call, twoPaths ? -1 : 2, twoPaths ? 1 : 3) != path) {
            continue;
        }
        const QByteArray old = unquote(call.arguments.value(twoPaths ? 0 : 1));
        *source = Source();
        if (call.name == "linkat" && old.startsWith(kProcFd)) {
            source->number = old.mid(kProcFd.size()).toInt();
        } else if (call.name == "linkat" && old.isEmpty() &&
                   call.arguments.value(4).contains("AT_EMPTY_PATH")) {
            source->number = descriptorOf(call.arguments.value(0)).number;
        } else {
            source->path = pathOf(call, twoPaths ? -1 : 0, twoPaths ? 0 : 1);
        }
        return i;
    }
    return -1;
}

int StraceLog::fileFlushBefore(int naming, const QByteArray& folder, const Source& source) const
{
    QSet<int> numbers;
    if (source.number >= 0) {
        numbers << source.number;
    }
    // A temporary name linked to a nameless file earlier: that file's descriptor counts too.
    Source linked;
    if (!source.path.isEmpty() && this->naming(source.path, &linked, naming) >= 0 && linked.number >= 0) {
        numbers << linked.number;
    }
    const auto isTheFile = [&](const Call& call) {
        const Descriptor used = descriptorOf(call.arguments.value(0));
        return (numbers.contains(used.number) && folderOf(used.path) == folder) ||
               (!source.path.isEmpty() && cleanPath(used.path) == source.path);
    };
    // The first flush after the last write: what a later one does (QSaveFile's own) is not checked.
    int flushed = -1;
    for (int i = naming - 1; i >= 0; --i) {
        const Call& call = _calls.at(i);
        if (kWrites.contains(call.name) && isTheFile(call)) {
            break;
        }
        if (call.succeeded && kFlushes.contains(call.name) && isTheFile(call)) {
            flushed = i;
        }
    }
    return flushed;
}

int StraceLog::folderFlushAfter(int naming, const QByteArray& folder) const
{
    for (int i = naming + 1; i < _calls.size(); ++i) {
        const Call& call = _calls.at(i);
        if (call.succeeded && kFlushes.contains(call.name) &&
            cleanPath(descriptorOf(call.arguments.value(0)).path) == folder) {
            return i;
        }
    }
    return -1;
}

QString StraceLog::saveOrderError(const QString& path, const QByteArray& report) const
{
    const QByteArray target = cleanPath(QFile::encodeName(path));
    const QByteArray folder = folderOf(target);
    Source source;
    const int named = naming(target, &source);
    if (named < 0) {
        return QStringLiteral("no call gave %1 its name").arg(path);
    }
    if (fileFlushBefore(named, folder, source) < 0) {
        return QStringLiteral("%1 was not flushed after its last write and before %2 gave it its name")
            .arg(path, QString::fromLatin1(_calls.at(named).name));
    }
    const int folderFlushed = folderFlushAfter(named, folder);
    if (folderFlushed < 0) {
        return QStringLiteral("the folder of %1 was not flushed after %2 gave it its name")
            .arg(path, QString::fromLatin1(_calls.at(named).name));
    }
    if (report.isEmpty()) {
        return QString();
    }
    for (int i = 0; i < _calls.size(); ++i) {
        const Call& call = _calls.at(i);
        if (call.name == "write" && descriptorOf(call.arguments.value(0)).number == 1 &&
            unquote(call.arguments.value(1)).startsWith(report)) {
            return i > folderFlushed
                       ? QString()
                       : QStringLiteral("the save of %1 was reported before its folder was flushed")
                             .arg(path);
        }
    }
    return QStringLiteral("the save of %1 was never reported").arg(path);
}

StraceLog::Flush StraceLog::flushAt(int index) const
{
    Flush flush;
    flush.call = _calls.at(index).name;
    flush.thread = _calls.at(index).thread;
    for (int i = 0; i <= index; ++i) {
        flush.number += _calls.at(i).thread == flush.thread && _calls.at(i).name == flush.call ? 1 : 0;
    }
    return flush;
}

bool StraceLog::fileFlush(const QString& path, Flush* flush) const
{
    const QByteArray target = cleanPath(QFile::encodeName(path));
    Source source;
    const int named = naming(target, &source);
    const int flushed = named < 0 ? -1 : fileFlushBefore(named, folderOf(target), source);
    if (flushed < 0) {
        return false;
    }
    *flush = flushAt(flushed);
    return true;
}

bool StraceLog::folderFlush(const QString& path, Flush* flush) const
{
    const QByteArray target = cleanPath(QFile::encodeName(path));
    Source source;
    const int named = naming(target, &source);
    const int flushed = named < 0 ? -1 : folderFlushAfter(named, folderOf(target));
    if (flushed < 0) {
        return false;
    }
    *flush = flushAt(flushed);
    return true;
}

bool StraceLog::injected() const
{
    return std::any_of(_calls.cbegin(), _calls.cend(), [](const Call& call) { return call.injected; });
}

bool StraceLog::namedAfterInjection() const
{
    bool injected = false;
    for (const Call& call : _calls) {
        if (injected && call.succeeded && kNamings.contains(call.name)) {
            return true;
        }
        injected = injected || call.injected;
    }
    return false;
}
