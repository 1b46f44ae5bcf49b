// A child process for the crash tests: updates the notes of a store in a loop
// and, after each update has returned (committed), reports it on standard
// output as "<note id> <counter>". It runs until it is killed.
//
//   store_crash_writer DATABASE FIRST-COUNTER NOTE-ID...

#include "store/database.h"
#include "support/crashrounds.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: store_crash_writer DATABASE FIRST-COUNTER NOTE-ID...\n");
        return 2;
    }
    std::vector<qint64> ids;
    for (int i = 3; i < argc; ++i)
        ids.push_back(std::atoll(argv[i]));
    qint64 counter = std::atoll(argv[2]);
    try {
        NoteRepository repository(QString::fromLocal8Bit(argv[1]));
        // Each update comes 301 seconds after the one before, so each also
        // takes a revision and prunes: more pages change per commit.
        auto now = QDateTime(QDate(2030, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(counter);
        repository.set_clock([&now] {
            now = now.addSecs(301);
            return now;
        });
        for (;; ++counter) {
            const qint64 id = ids[std::size_t(counter) % ids.size()];
            const crash_rounds::Update update = crash_rounds::update_for(counter);
            repository.update(id, update.title, update.tags, update.body);
            const std::string line = std::to_string(id) + ' ' + std::to_string(counter) + '\n';
            // One write of a short line reaches the pipe whole.
            if (::write(STDOUT_FILENO, line.data(), line.size()) != ssize_t(line.size()))
                return 3;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "store_crash_writer: %s\n", error.what());
        return 1;
    }
}
