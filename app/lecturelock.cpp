/*
 * Maps a local-file URL to the lecture item (menu N0) whose page names the same file, comparing
 * resolved paths; any other address gives nothing.
 */
#include "app/lecturelock.h"

#include "app/contentitems.h"

#include <QDir>
#include <QFileInfo>

namespace app {

namespace {

// The file a path names, links and ".." resolved where it exists.
QString fileOf(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so the cleaned absolute path is
    // used and such paths still compare.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

std::optional<std::string_view> lectureItemOf(const QUrl& address,
                                              const QString& currentDirectory) {
    if (!address.isLocalFile())
        return std::nullopt;
    const QString wanted = fileOf(address.toLocalFile());
#ifdef _WIN32
    // File names match without regard to case on Windows and exactly elsewhere.
    constexpr Qt::CaseSensitivity sameName = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sameName = Qt::CaseSensitive;
#endif
    for (const ContentItem& item : kContentItems) {
        if (item.menu != "N0")
            continue;
        QString page =
            QString::fromUtf8(item.page.data(), static_cast<qsizetype>(item.page.size()));
        page.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The item path is appended to currentDirectory as it stands, so "\data\x.html" becomes
        // currentDirectory + "/data/x.html".
        if (fileOf(currentDirectory + page).compare(wanted, sameName) == 0)
            return item.name;
    }
    return std::nullopt;
}

} // namespace app
