#pragma once

#include <QWidget>

namespace gantrix
{
class UndoNoteSlot;
}

namespace brantle
{

class BrantleModel;

/// The rules tab: the link tester, the rule list and the meeting-link presets.
class RulesTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RulesTab)

public:
    RulesTab(BrantleModel &model, gantrix::UndoNoteSlot &undo, QWidget *parent = nullptr);
};

} // namespace brantle
