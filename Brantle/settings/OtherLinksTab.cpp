// The other links tab: mail, phone and the other kinds of link, one row each.
#include "Brantle/settings/OtherLinksTab.h"

#include <exception>
#include <utility>

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/settings/FallbackPicker.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

using platform::qs;

} // namespace

KindRowState KindRowState::of(const BrantleModel &model, const LinkKind &kind)
{
    const std::string &app = model.context().product().name;
    KindRowState state;
    state.handler = model.role().currentHandler(kind);
    state.held = state.handler && Router::isSelf(*state.handler, model.selfID());
    if (state.held) {
        state.who = app;
        const std::string to = model.role().giveBackName(kind);
        state.button = Words::giveBack(to);
        // the label is the same on every row handing back to the same app: the name says which kind goes
        state.buttonAccessible = Words::giveBackFor(Words::kind(kind), to);
    } else {
        state.who = state.handler ? model.choices().names().app(*state.handler) : Words::noApp();
        state.button = Words::useBrantle(app);
        state.buttonAccessible = Words::useBrantleFor(app, Words::kind(kind));
    }
    return state;
}

KindRow::KindRow(BrantleModel &model, LinkKind kind, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_kind(std::move(kind))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_button = new gantrix::PillButton(QString(), false, false);
    m_row = new gantrix::SettingsRow(qs(Words::kind(m_kind)), QString(), m_button);
    column->addWidget(m_row);
    m_indent = new QWidget;
    auto *indent = new QHBoxLayout(m_indent);
    indent->setContentsMargins(16, 0, 0, 0);
    column->addWidget(m_indent);

    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (!m_model) {
            return;
        }
        // a build that is neither installed nor beside its forwarder has no entry to name: say so in the log
        try {
            if (m_state.held) {
                m_model->role().giveBack(m_kind);
            } else {
                m_model->role().takeOver(m_kind);
            }
        } catch (const std::exception &error) {
            m_model->log().error("{} links: {}", m_kind.rawValue, error.what());
        }
    });
    refresh();
}

void KindRow::refresh()
{
    if (!m_model) {
        return;
    }
    const KindRowState next = KindRowState::of(*m_model, m_kind);
    m_state = next;
    // a give-back of this kind that did not take says why, in place of who opens it
    const auto &gaveBack = m_model->role().lastGiveBack();
    const bool failed = next.held && gaveBack && gaveBack->kind == m_kind && !gaveBack->failure.empty();
    m_row->rowTitle().setDetail(
        qs(failed ? Words::stayWith(Words::kind(m_kind), next.who, gaveBack->failure) : Words::handledBy(next.who)));
    m_button->setText(qs(next.button));
    m_button->setAccessibleName(qs(next.buttonAccessible));
    m_button->updateGeometry();
    if (next.held && m_fallback == nullptr) {
        m_fallback = new FallbackPicker(*m_model, m_kind);
        m_indent->layout()->addWidget(m_fallback);
    } else if (!next.held && m_fallback != nullptr) {
        delete m_fallback;
        m_fallback = nullptr;
    }
    m_indent->setVisible(next.held);
}

OtherLinksTab::OtherLinksTab(BrantleModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *card = new gantrix::SettingsCard(qs(Words::otherLinksHeader()));
    for (const LinkKind &kind : AppCatalog::kindList()) {
        if (kind == LinkKind::web()) {
            continue;
        }
        auto *row = new KindRow(model, kind);
        m_rows.push_back(row);
        card->addRow(row);
    }
    m_files = new gantrix::SettingsRow(qs(Words::kind(LinkKind::file())),
        qs(Words::filesHow(model.context().product().name)),
        nullptr);
    card->addRow(m_files);
    column->addWidget(card);
    column->addStretch(1);

    // handlers are read from the desktop, not published: any change the model announces may have moved one, and
    // the announcement comes before the change, so the rows read once it is done
    connect(&model, &BrantleModel::willChange, this, &OtherLinksTab::refreshSoon);
}

void OtherLinksTab::refreshSoon()
{
    if (m_refreshQueued) {
        return;
    }
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        for (KindRow *row : m_rows) {
            row->refresh();
        }
    });
}

} // namespace brantle
