// The update windows: the notice of a check, offering the release page in the user's browser.
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "Brantle/model/Updater.h"
#include "GantrixKit/OwnerConfig.h"
#include "Platform/Workspace.h"

namespace brantle
{

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("Updater", text);
}

} // namespace

void showUpdateNotice(const UpdateNotice &notice)
{
    const QString product = QString::fromStdString(gantrix::OwnerConfig::main().product().name);
    auto *box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("Software Update"));
    switch (notice.kind) {
    case UpdateNotice::Kind::offer: {
        box->setIcon(QMessageBox::Information);
        box->setText(tr("%1 %2 is available.").arg(product, QString::fromStdString(notice.displayVersion)));
        if (notice.releasePage) {
            // the page opens in the browser; nothing is downloaded or run here
            QPushButton *open = box->addButton(tr("Open Release Page"), QMessageBox::AcceptRole);
            QObject::connect(open, &QPushButton::clicked, box, [page = *notice.releasePage] {
                platform::Workspace::open(page);
            });
            box->addButton(tr("Later"), QMessageBox::RejectRole);
        } else {
            box->addButton(QMessageBox::Ok);
        }
        break;
    }
    case UpdateNotice::Kind::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(tr("You're up to date."));
        box->setInformativeText(tr("%1 is the newest version.").arg(product));
        box->addButton(QMessageBox::Ok);
        break;
    case UpdateNotice::Kind::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(tr("The update check failed."));
        box->setInformativeText(QString::fromStdString(notice.error));
        box->addButton(QMessageBox::Ok);
        break;
    }
    box->show();
}

} // namespace brantle
