// FocusReturn: on a sheet's finish, focuses the control it came from, before its window is active again.
#include "GantrixUI/foundation/FocusReturn.h"

#include <utility>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace gantrix
{

bool FocusReturn::takes(const QWidget *widget)
{
    return widget != nullptr && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

void FocusReturn::after(QDialog *sheet, std::function<QWidget *()> target)
{
    QPointer<QWidget> before = QApplication::focusWidget();
    const auto give = [before, target] {
        QWidget *found = target ? target() : nullptr;
        if (!takes(found)) {
            found = before.data();
        }
        // set while the window is still inactive, the focus is the one it gets back on activation: one move only
        if (takes(found) && !found->hasFocus()) {
            found->setFocus(Qt::OtherFocusReason);
        }
        // a window manager that leaves no window active once the sheet is gone: its window takes the keys back
        if (takes(found) && QApplication::activeWindow() == nullptr) {
            found->window()->activateWindow();
        }
    };
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, give] {
        give();
        // a list that redraws once the sheet's answer is stored is looked at again after that
        QObject *const owner = sheet->parentWidget();
        QTimer::singleShot(0, owner != nullptr ? owner : QCoreApplication::instance(), give);
    });
}

} // namespace gantrix
