#pragma once
// The checks built on the Publisher object model.

#include "platform/dialogs.h"
#include "publisher_application.h"

namespace glintmark {

class PublisherChecks {
public:
    PublisherChecks(PublisherConnector& connector, Dialogs& dialogs, QString applicationTitle)
        : connector_(connector), dialogs_(dialogs), title_(std::move(applicationTitle))
    {
    }

    // At start-up: warns when Publisher cannot be created.
    void checkInstalled();
    // True when a running "Microsoft Publisher" can be attached to.
    bool isRunning();
    // Before a run: true means cancel (Publisher is running, the user did not say Yes).
    bool checkOpen();

    static QString notInstalledText();
    static QString mayBeOpenText();

private:
    PublisherConnector& connector_;
    Dialogs& dialogs_;
    QString title_;
};

} // namespace glintmark
