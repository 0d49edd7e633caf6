/*
 * Reads a compiled help file through the chmlib entry points. Opening wraps the library's handle
 * in an object that owns it, then parses the #SYSTEM object, so title, language, contents, index
 * and default topic are settled before a caller gets the file. That parsing uses the same object
 * reading and listing that callers use, so the handle has to be in place first. The destructor
 * closes the handle.
 */
#include "help/ChmFile.h"

#include "help/HtmlText.h"

#include <QFile>
#include <QtEndian>
#include <chm_lib.h>

namespace help {

namespace {

// Codes of the #SYSTEM records this reader uses.
constexpr quint16 SystemContentsFile = 0;
constexpr quint16 SystemIndexFile = 1;
constexpr quint16 SystemDefaultTopic = 2;
constexpr quint16 SystemTitle = 3;
constexpr quint16 SystemLanguage = 4;

QByteArray zeroTerminated(const QByteArray& data)
{
    const qsizetype end = data.indexOf('\0');
    return end < 0 ? data : data.left(end);
}

} // namespace

std::unique_ptr<ChmFile> ChmFile::open(const ChmEntries& chm, const QString& fileName)
{
    // The entry points are checked first because everything below calls through them, and one that
    // was not found is a null pointer.
    if (!chm.complete() || !QFile::exists(fileName))
        return nullptr;
    chmFile* handle = chm.open(QFile::encodeName(fileName).constData());
    if (!handle)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it. From here on the object
    // owns the handle, and its destructor closes it.
    std::unique_ptr<ChmFile> file(new ChmFile(chm, handle, fileName));
    file->readSystem();
    return file;
}

ChmFile::ChmFile(const ChmEntries& chm, chmFile* handle, QString fileName)
    : chm_(chm)
    , handle_(handle)
    , fileName_(std::move(fileName))
{
}

ChmFile::~ChmFile()
{
    chm_.close(handle_);
}

std::optional<QByteArray> ChmFile::read(const QString& path) const
{
    chmUnitInfo unit {};
    // chmlib takes the path as the file stores it: UTF-8.
    if (chm_.resolveObject(handle_, path.toUtf8().constData(), &unit) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    // The limit is tested before the buffer is allocated. An object of length 0 passes, skips the
    // loop and comes back as an empty array, which differs from nullopt for a missing one.
    if (unit.length > static_cast<LONGUINT64>(256 * 1024 * 1024))
        return std::nullopt; // no help object is that large; a damaged header claims it
    QByteArray data(static_cast<qsizetype>(unit.length), Qt::Uninitialized);
    LONGINT64 done = 0;
    // One call may deliver less than was asked for, so reading goes on at offset done. A result of
    // 0 or less gives up on the whole object, because the rest of the buffer is uninitialized.
    while (done < static_cast<LONGINT64>(unit.length)) {
        const LONGINT64 got
            = chm_.retrieveObject(handle_, &unit, reinterpret_cast<unsigned char*>(data.data()) + done,
                static_cast<LONGUINT64>(done), static_cast<LONGINT64>(unit.length) - done);
        if (got <= 0)
            return std::nullopt;
        done += got;
    }
    return data;
}

QStringList ChmFile::objects() const
{
    QStringList paths;
    // Without captures the lambda converts to the C function pointer chmlib expects; the list
    // reaches it through the context argument.
    auto collect = [](chmFile*, chmUnitInfo* unit, void* context) -> int {
        if (unit->flags & CHM_ENUMERATE_FILES)
            static_cast<QStringList*>(context)->append(QString::fromUtf8(unit->path));
        return CHM_ENUMERATOR_CONTINUE;
    };
    chm_.enumerate(
        handle_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_SPECIAL | CHM_ENUMERATE_FILES, collect, &paths);
    return paths;
}

void ChmFile::readSystem()
{
    // A 4-byte version, then records: 2-byte code, 2-byte length, the data. The texts are in the
    // code page of the file's language, whose record may come after them.
    QByteArray contents, index, topic, title;
    if (const std::optional<QByteArray> data = read(QStringLiteral("/#SYSTEM"))) {
        const QByteArray& bytes = *data;
        qsizetype at = 4;
        // For example, a record at offset 4 with length 6 has its header in bytes 4 to 7 and its
        // data in 8 to 13, and the next one starts at 14. A length that runs past the end stops
        // the loop, but the records already read still count.
        while (at + 4 <= bytes.size()) {
            const quint16 code = qFromLittleEndian<quint16>(bytes.constData() + at);
            const quint16 length = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
            at += 4;
            if (at + length > bytes.size())
                break;
            const QByteArray record = bytes.mid(at, length);
            at += length;
            switch (code) {
            case SystemContentsFile:
                contents = zeroTerminated(record);
                break;
            case SystemIndexFile:
                index = zeroTerminated(record);
                break;
            case SystemDefaultTopic:
                topic = zeroTerminated(record);
                break;
            case SystemTitle:
                title = zeroTerminated(record);
                break;
            case SystemLanguage:
                if (record.size() >= 4)
                    system_.lcid = qFromLittleEndian<quint32>(record.constData());
                break;
            default:
                break;
            }
        }
    }
    // Called only after the loop, when the language is final. "welcome.htm" becomes
    // "/welcome.htm"; an empty name stays empty, since a lone "/" would pass for a name in the
    // isEmpty tests below.
    const auto path = [this](const QByteArray& name) {
        QString text = DecodeText(name, system_.lcid);
        if (!text.isEmpty() && !text.startsWith(u'/'))
            text.prepend(u'/');
        return text;
    };
    system_.title = DecodeText(title, system_.lcid);
    system_.contentsFile = path(contents);
    system_.indexFile = path(index);
    system_.defaultTopic = path(topic);

    // Files that do not name their contents or index still carry them under their usual suffix.
    if (system_.contentsFile.isEmpty() || system_.indexFile.isEmpty()) {
        const QStringList all = objects();
        const auto firstWith = [&all](QLatin1String suffix) {
            for (const QString& name : all)
                if (name.endsWith(suffix, Qt::CaseInsensitive))
                    return name;
            return QString();
        };
        if (system_.contentsFile.isEmpty())
            system_.contentsFile = firstWith(QLatin1String(".hhc"));
        if (system_.indexFile.isEmpty())
            system_.indexFile = firstWith(QLatin1String(".hhk"));
    }
}

} // namespace help
