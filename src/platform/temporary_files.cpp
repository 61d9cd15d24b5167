#include "temporary_files.h"

#include <atomic>
#include <cstring>
#ifdef Q_OS_WIN
#include <cstdio>
#else
#include <unistd.h>
#endif

namespace glintmark::temporary_files {

namespace {

// Fixed places, the names apart from their states so that looking through
// the states touches little memory: a signal handler reads them without
// taking memory. More files than places at once are written as before,
// unprotected.
constexpr int places = 8192;
constexpr size_t longestName = 4096; // the longest path Linux opens

enum State : int { free_, filling, holding };

std::atomic<int> states[places];
std::atomic<bool> ending{false};
char names[places][longestName];

} // namespace

bool add(const QByteArray& name)
{
    if (ending.load())
        return false;
    if (size_t(name.size()) >= longestName)
        return true;
    for (int i = 0; i < places; ++i) {
        int expected = free_;
        if (states[i].compare_exchange_strong(expected, filling)) {
            std::memcpy(names[i], name.constData(), size_t(name.size()));
            names[i][name.size()] = '\0';
            states[i].store(holding);
            return !ending.load();
        }
    }
    return true;
}

void forget(const QByteArray& name)
{
    for (int i = 0; i < places; ++i)
        if (states[i].load() == holding && std::strcmp(names[i], name.constData()) == 0) {
            states[i].store(free_);
            return;
        }
}

void removeAllNow()
{
    ending.store(true);
    for (int i = 0; i < places; ++i)
        if (states[i].load() == holding)
#ifdef Q_OS_WIN
            std::remove(names[i]);
#else
            ::unlink(names[i]);
#endif
}

} // namespace glintmark::temporary_files
