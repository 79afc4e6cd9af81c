#include "Brantle/RulesTab.h"

namespace brantle
{

RulesTab::RulesTab(BrantleModel &, gantrix::UndoNoteSlot &, QWidget *parent)
    : QWidget(parent)
{
}

} // namespace brantle
