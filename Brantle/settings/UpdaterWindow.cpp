// The update windows: the notice of a check, offering the release page in the user's browser.
#include <QMessageBox>
#include <QPushButton>

#include "Brantle/model/Updater.h"
#include "BrantleCore/WordsDesktop.h"
#include "GantrixKit/OwnerConfig.h"
#include "GantrixUI/foundation/FramesDoneDialog.h"
#include "Platform/QtText.h"
#include "Platform/Workspace.h"

namespace brantle
{

using platform::qs;

// Builds one update window and returns at once after show(). The box deletes itself when closed,
// so the caller keeps no pointer and each call makes a separate window.
void showUpdateNotice(const UpdateNotice &notice)
{
    const std::string product = gantrix::OwnerConfig::main().product().name;
    auto *box = new gantrix::FramesDoneDialog<QMessageBox>;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(qs(Words::updateTitle()));
    switch (notice.kind) {
    case UpdateNotice::Kind::offer: {
        box->setIcon(QMessageBox::Information);
        box->setText(qs(Words::updateAvailable(product, notice.displayVersion)));
        // With no release page there is nothing to open, so a lone Ok replaces the Open/Later
        // choice.
        if (notice.releasePage) {
            // the page opens in the browser; nothing is downloaded or run here
            QPushButton *open = box->addButton(qs(Words::updateOpenReleasePage()), QMessageBox::AcceptRole);
            // The page is captured by value, so the handler does not rely on `notice` outliving
            // this call. The box is the context object, so the connection ends when the box is
            // deleted.
            QObject::connect(open, &QPushButton::clicked, box, [page = *notice.releasePage] {
                platform::Workspace::open(page);
            });
            box->addButton(qs(Words::updateLater()), QMessageBox::RejectRole);
        } else {
            box->addButton(QMessageBox::Ok);
        }
        break;
    }
    case UpdateNotice::Kind::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(qs(Words::updateUpToDate()));
        box->setInformativeText(qs(Words::updateNewest(product)));
        box->addButton(QMessageBox::Ok);
        break;
    case UpdateNotice::Kind::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(qs(Words::updateFailed()));
        // The error text comes from the notice as it is and is shown under the headline.
        box->setInformativeText(QString::fromStdString(notice.error));
        box->addButton(QMessageBox::Ok);
        break;
    }
    box->show();
}

} // namespace brantle
