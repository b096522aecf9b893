#include "edges/session_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "edges/file_edge.h"

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int lockWhole(int fd)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    while (fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        if (errno == EINTR) continue;
        return errno == EACCES || errno == EAGAIN ? EWOULDBLOCK : errno;
    }
    return 0;
}

}  // namespace

Result takeSessionLock(SessionLock& lock, const FileEdge& disk, std::string_view path)
{
    releaseSessionLock(lock);
    const std::string name(path);
    for (;;) {
        int fd = -1;
        if (Result opened = openFile(disk, name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0, fd); !opened.ok())
            return opened;
        if (const int locked = lockWhole(fd); locked != 0) {
            (void)closeFile(disk, fd);
            return locked == EWOULDBLOCK ? Result{0, ResultKind::busy} : Result{locked};
        }
        // A session that replaced the file while this one opened it left
        // the lock on the old file: take it on the one the name leads to.
        struct stat held {}, named {};
        if (lookUpOpen(disk, fd, held).ok() && lookUp(disk, name, Links::follow, named).ok() && sameFile(held, named)) {
            lock.disk = disk;
            lock.fd = fd;
            return {};
        }
        (void)closeFile(disk, fd);
    }
}

void releaseSessionLock(SessionLock& lock)
{
    if (lock.fd >= 0) (void)closeFile(lock.disk, lock.fd);
    lock.fd = -1;
}

void removeLockedFileIfEmpty(const SessionLock& lock, std::string_view path)
{
    const std::string name(path);
    struct stat held {}, named {};
    if (lock.fd < 0 || !lookUpOpen(lock.disk, lock.fd, held).ok() || held.st_size != 0) return;
    if (!lookUp(lock.disk, name, Links::keep, named).ok() || !sameFile(held, named)) return;
    (void)removeFile(lock.disk, name);
}
