// Stand-in of the picker panel: a menu at the pointer; the real piece replaces this file.
#include "Brantle/PickerPanel.h"

#include <QMenu>

#include "Brantle/BrantleModel.h"

namespace brantle
{

PickerPanel::PickerPanel() = default;

PickerPanel::~PickerPanel()
{
    delete m_menu;
}

void PickerPanel::show(const PickerRequest &request, QPoint at)
{
    m_last = request;
    delete m_menu;
    m_menu = new QMenu;
    for (const Browsers::Choice &choice : request.choices) {
        QAction *action = m_menu->addAction(QString::fromStdString(choice.title));
        QObject::connect(action, &QAction::triggered, m_menu, [this, target = choice.target, request] {
            if (model) {
                model->choose(target, request, false);
            }
        });
    }
    m_menu->popup(at);
}

} // namespace brantle
