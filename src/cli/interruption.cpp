#include "interruption.h"

#include "platform/temporary_files.h"

#include <atomic>
#include <csignal>
#include <ctime>

namespace glintmark::cli {

namespace {

std::atomic<int> noted{0};

extern "C" void noteSignal(int which)
{
    // Asked again: the program ends at once, as the signal ends it, but
    // without leaving the files it was writing half-written.
    if (noted.exchange(which) != 0) {
        temporary_files::removeAllNow();
        // A file another thread was creating just then is refused when it
        // is told, and removed by that thread or by this second look.
        const timespec moment{0, 20'000'000};
        ::nanosleep(&moment, nullptr);
        temporary_files::removeAllNow();
        std::signal(which, SIG_DFL);
        std::raise(which);
    }
}

} // namespace

void watchForInterruption()
{
    for (const int which : {SIGINT, SIGTERM
#ifdef SIGHUP
                            ,
                            SIGHUP
#endif
         })
        std::signal(which, noteSignal);
}

int interruptingSignal()
{
    return noted.load();
}

} // namespace glintmark::cli
