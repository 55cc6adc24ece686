// SPDX-License-Identifier: MIT
#include "tools/lptboard/port_watch.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// How soon a folder made again is noticed, with no watch to tell of it.
constexpr auto LookForFolder = 250ms;
// How often a refused watch is asked for again: each refusal is a warning.
constexpr auto AskAgain = 5s;

PortWatch::FolderId folderAt(const QString& path) {
    struct stat about {};
    if (::stat(QFile::encodeName(path).constData(), &about) != 0 || !S_ISDIR(about.st_mode)) {
        return std::nullopt;
    }
    return std::pair{quint64(about.st_dev), quint64(about.st_ino)};
}

// Leaves a timer running that already runs at that interval.
void runEvery(QTimer& timer, std::chrono::milliseconds interval) {
    if (!timer.isActive() || timer.intervalAsDuration() != interval) {
        timer.start(interval);
    }
}

} // namespace

PortWatch::PortWatch(const std::string& path, QObject* parent)
    : QObject(parent), path_(QFile::decodeName(QByteArray::fromStdString(path))),
      nameable_(QFile::encodeName(path_).toStdString() == path),
      folder_(QFileInfo(path_).absolutePath()), above_(QFileInfo(folder_).absolutePath()) {
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, this, &PortWatch::fire);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &PortWatch::wake);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &PortWatch::followFolder);
    connect(&everyFrame_, &QTimer::timeout, this, &PortWatch::fire);
    connect(&retry_, &QTimer::timeout, this, &PortWatch::retry);
    watch();
    sinceFired_.start();
}

void PortWatch::setFrameInterval(std::chrono::milliseconds interval) {
    frame_ = std::max(interval, 1ms);
    if (everyFrame_.isActive()) {
        everyFrame_.start(frame_);
    }
}

void PortWatch::wake() {
    if (pending_.isActive()) {
        return;
    }
    const auto left = frame_ - std::chrono::milliseconds(sinceFired_.elapsed());
    if (left <= 0ms) {
        fire();
    } else {
        pending_.start(left);
    }
}

// Something was made, removed or renamed in the folder: the path may name
// another file now, so the file's watch starts again on whatever it names.
// In the folder above, only what becomes of the port's folder matters.
void PortWatch::followFolder(const QString& folder) {
    if (folder == above_ && folder != folder_ && folderAt(folder_) == watchedFolder_ &&
        folderAt(above_) == watchedAbove_) {
        return;
    }
    if (watcher_.files().contains(path_)) {
        watcher_.removePath(path_);
    }
    watch();
    wake();
}

void PortWatch::fire() {
    sinceFired_.restart();
    emit changed();
    // Also watches a file that reading the port has just made afresh. While
    // a retry is due, that does the watching, not each frame.
    if (!retry_.isActive()) {
        watch();
    }
}

// Watches the folder, anew when the one watched is gone or another: its
// watch, and those of the paths inside it, then name what is no longer there.
// Returns false when a watch is refused.
bool PortWatch::watchFolder(const QString& folder, FolderId& watched, const QString& inside) {
    const FolderId now = folderAt(folder);
    if (now && now == watched && watcher_.directories().contains(folder)) {
        return true;
    }
    QStringList stale;
    for (const QString& path : {folder, inside}) {
        if (!path.isEmpty() &&
            (watcher_.directories().contains(path) || watcher_.files().contains(path))) {
            stale << path;
        }
    }
    if (!stale.isEmpty()) {
        watcher_.removePaths(stale);
    }
    watched.reset();
    if (!now) {
        return true;
    }
    if (!watcher_.addPath(folder)) {
        return false;
    }
    watched = now;
    return true;
}

// Watches the folder above the port's, the port's folder and its file,
// whichever is not watched yet. The watch above tells when the port's folder
// is removed, renamed or made again; the folder's own watch does not.
void PortWatch::watch() {
    if (!nameable_) {
        runEvery(everyFrame_, frame_);
        return;
    }
    const bool hasAbove = above_ != folder_;
    // Refused above (a folder one may not read, say), it is not asked again
    // while it is the same folder: the retry below looks for the port's.
    const FolderId aboveNow = hasAbove ? folderAt(above_) : FolderId{};
    if (hasAbove && (!aboveNow || aboveNow != refusedAbove_) &&
        !watchFolder(above_, watchedAbove_, {})) {
        refusedAbove_ = aboveNow;
    }
    bool refused = !watchFolder(folder_, watchedFolder_, path_);
    if (watchedFolder_ && !watcher_.files().contains(path_) && QFileInfo::exists(path_) &&
        !watcher_.addPath(path_)) {
        refused = true;
    }

    // A watch refused (inotify's limit reached, say) would tell of no
    // change: the port is read once a frame meanwhile.
    if (refused) {
        runEvery(everyFrame_, frame_);
        runEvery(retry_, AskAgain);
        return;
    }
    everyFrame_.stop();
    if (hasAbove && !watchedAbove_) {
        runEvery(retry_, LookForFolder); // nothing would tell of the folder made again
    } else {
        retry_.stop();
    }
}

// The board reads the port once a retry too: its folder may be back.
void PortWatch::retry() {
    watch();
    wake();
}
