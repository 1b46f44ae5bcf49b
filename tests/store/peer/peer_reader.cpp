// A child process for the tests of a library that another program opens at
// the same time, as a backup tool or a database browser does. It first
// looks whether a process holds the log index ("-shm") as in use, as SQLite
// in another program would before taking the library for unused, then
// opens the library with SQLite alone, reads it and closes it.
//
//   store_peer_reader DATABASE
//
// Exits with 3 when nobody holds the log index, 1 when reading fails.

#include <sqlite3.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The byte of the log index that every connection holds a shared lock on
// while it has the library open (SQLite's unix file layer).
constexpr off_t IN_USE_BYTE = 128;

bool index_held(const std::string &database)
{
    const int fd = ::open((database + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = IN_USE_BYTE;
    probe.l_len = 1;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_peer_reader DATABASE\n");
        return 2;
    }
    if (!index_held(argv[1]))
        return 3;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 1;
    }
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM notes", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
