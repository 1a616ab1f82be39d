/*
 * Stores unsaved log text in new files and finds them again at a later start. The writer tries one
 * name after another until it can create a file that did not exist, writes the bytes, and hands
 * back the path only once they are flushed and the file is closed. The search relies on the same
 * prefix and extension that the name builder uses, so these must change together.
 */
#include "app/RecoveryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {
// The texts of this file, under the catalogues' context "RecoveryFile".
struct TRecoveryTexts {
    Q_DECLARE_TR_FUNCTIONS(RecoveryFile)
};

const char Prefix[] = "QyxCnt-recovered-";
constexpr int MaxCopies = 1000;

std::runtime_error WriteError(const std::string& path, int error) {
    return std::runtime_error("Cannot write the log recovery file " + path + ": " +
                              std::strerror(error));
}

// One write may take only part of the bytes, so the loop moves on by the count returned and
// retries after a signal interrupts it. Success also needs fsync; empty input goes straight there.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return ::fsync(fd) == 0;
}
} // namespace

QString RecoveryFileName(const QDateTime& time, int slot, int copy) {
    QString name = QLatin1String(Prefix) + time.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")) +
                   QStringLiteral("-slot") + QString::number(slot);
    if (copy > 1)
        name += '-' + QString::number(copy);
    return name + QStringLiteral(".log");
}

std::string WriteRecoveryFile(const std::string& dir, int slot, const QDateTime& time,
                              const QByteArray& bytes) {
    for (int copy = 1; copy <= MaxCopies; ++copy) {
        const std::string path = dir + '/' + RecoveryFileName(time, slot, copy).toStdString();
        // O_EXCL: an earlier file of the same name (another copy, the same second) stays.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            throw WriteError(path, errno);
        bool written = WriteAll(fd, bytes);
        // Saved at once because close and unlink can overwrite errno; a close error counts only if
        // the writing itself succeeded, so the first failure is the one reported.
        int error = errno;
        if (::close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written) {
            // A cut-off file would be listed at the next start as if it held the whole log.
            ::unlink(path.c_str());
            throw WriteError(path, error);
        }
        return path;
    }
    // Reached only when all 1000 names are taken; the error then names the first of them.
    throw WriteError(dir + '/' + RecoveryFileName(time, slot).toStdString(), EEXIST);
}

QStringList RecoveryFiles(const std::string& dir) {
    return QDir(QString::fromStdString(dir))
        .entryList({QLatin1String(Prefix) + QStringLiteral("*.log")}, QDir::Files, QDir::Name);
}

QString RecoveryNotice(const std::string& dir, const QStringList& names) {
    return TRecoveryTexts::tr("The program was ended by a signal and kept its unsaved log text "
                              "in %1:\n%2")
        .arg(QString::fromStdString(dir), names.join('\n'));
}
