// FallbackPicker: the settings row choosing what a kind of link does when no rule matches it.
#pragma once

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "BrantleCore/Browsers.h"
#include "BrantleCore/LinkKind.h"

class QHBoxLayout;

namespace gantrix
{
class ChipPicker;
class MenuChip;
} // namespace gantrix

namespace brantle
{

class BrantleModel;

/// The fallback choice of one kind of link: the picker or one application, and which application. Shows the model's
/// record and applications as they change and writes every choice through the model's settings.
class FallbackPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FallbackPicker)

public:
    FallbackPicker(BrantleModel &model, LinkKind kind, QWidget *parent = nullptr);

    /// The two chips, the picker first.
    gantrix::ChipPicker &chips() const { return *m_chips; }
    /// The application menu as shown now.
    gantrix::MenuChip &menu() const { return *m_menu; }
    /// The kind it edits.
    const LinkKind &kind() const { return m_kind; }

private:
    void refresh();
    void rebuildMenu();

    QPointer<BrantleModel> m_model;
    LinkKind m_kind;
    gantrix::ChipPicker *m_chips = nullptr;
    gantrix::MenuChip *m_menu = nullptr;
    QHBoxLayout *m_menuRow = nullptr;
    // what the menu was built from, to rebuild it only when that changed
    std::vector<Browsers::Choice> m_shownChoices;
    std::string m_shownNotSet;
};

} // namespace brantle
