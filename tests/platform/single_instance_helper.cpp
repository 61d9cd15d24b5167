// A later start of the window, as far as the one-window rule goes: hands
// its paths to the first start of NAME and exits 0, or finds none and exits 3.
#include "platform/single_instance.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    glintmark::SingleInstance instance(arguments.first());
    return instance.becomeFirst(arguments.mid(1)) ? 3 : 0;
}
