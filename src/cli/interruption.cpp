#include "interruption.h"

#include <atomic>
#include <csignal>

namespace glintmark::cli {

namespace {

std::atomic<int> noted{0};

extern "C" void noteSignal(int which)
{
    noted.store(which);
    std::signal(which, SIG_DFL); // asked twice: the program ends at once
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
