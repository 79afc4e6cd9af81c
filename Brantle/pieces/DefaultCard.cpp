// The default-browser card: whether this program holds web links, with its one action and state symbol.
#include "Brantle/pieces/DefaultCard.h"

#include <utility>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "BrantleCore/Router.h"
#include "BrantleCore/Words.h"
#include "BrantleCore/WordsSentences.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/MotionSpec.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/FlexibleGap.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/Symbol.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/Backdrop.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/motion/Motion.h"
#include "GantrixUI/motion/MotionParts.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

// Shown when this program holds web links; the warning symbol below is shown otherwise.
constexpr const char *checkSymbol = "checkmark.circle.fill";
constexpr const char *warnSymbol = "exclamationmark.circle.fill";
// the symbol stands for a glyph of the 18-point semibold system font
constexpr int symbolSide = 20;

using platform::qs;

} // namespace

// Builds the face from the status alone. If this program is the default, it gets the check symbol,
// and in the full form also the detail and a give-back button, but only when previousBrowser is
// non-empty. Otherwise it gets the warning symbol, a title naming the other handler and a
// prominent Make Default button. For example, compact true with this program as default yields
// only the symbol and title, with action none.
DefaultCardFace DefaultCardFace::of(const DefaultStatus &status,
    bool compact,
    const Words::Names &names,
    const std::string &product,
    const std::string &previousBrowser)
{
    DefaultCardFace face;
    face.isDefault = status.isBrantle();
    if (face.isDefault) {
        face.symbol = checkSymbol;
        face.title = Words::isDefault(product);
        // The compact form never carries a detail line or a give-back button.
        if (!compact) {
            face.detail = Words::isDefaultDetail();
            // with no other browser installed there is nothing to give web links back to
            if (!previousBrowser.empty()) {
                face.action = Action::giveBack;
                face.actionTitle = Words::giveBack(previousBrowser);
            }
        }
        return face;
    }
    face.symbol = warnSymbol;
    const std::optional<std::string> other = status.other();
    // With no other handler reported, the title uses the no-browser words in place of an app name.
    face.title = Words::otherIsDefault(other ? names.app(*other) : Words::noBrowser());
    face.detail = Words::notDefaultDetail(product);
    face.action = Action::makeDefault;
    face.actionTitle = Words::makeDefault();
    // Only the Make Default button is prominent; the give-back button keeps the default of false.
    face.prominent = true;
    return face;
}

// ---- symbol ----

DefaultCardSymbol::DefaultCardSymbol(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(symbolSide, symbolSide);
    gantrix::AccessibleMark::hide(this);
}

DefaultCardSymbol::~DefaultCardSymbol() = default;

gantrix::MotionAnimation *DefaultCardSymbol::fade() const
{
    // m_fade is a QPointer, so it reads null once a finished fade has deleted itself through
    // deleteLater.
    return gantrix::runningOrNull(m_fade);
}

void DefaultCardSymbol::setSymbol(const std::string &symbol, bool accentInk)
{
    // The same symbol in the same ink neither repaints nor restarts a fade.
    if (symbol == m_symbol && accentInk == m_accentInk) {
        return;
    }
    // An empty current symbol means nothing has been shown yet, so the first symbol appears
    // without a fade.
    const bool first = m_symbol.empty();
    // The outgoing symbol and its ink are kept so paintEvent can fade them out.
    m_previous = std::exchange(m_symbol, symbol);
    m_previousAccentInk = std::exchange(m_accentInk, accentInk);
    // A fade still running is removed, so each change has at most one fade and starts from the
    // pair that was last fully set.
    delete m_fade;
    // reduced motion shows the new symbol at once
    if (!first && !gantrix::ReduceMotion::of(this)) {
        // When no timing is given, no fade is made and the new symbol shows at once.
        if (const auto fade = gantrix::Motion::timing(gantrix::MotionSpec::standard, false)) {
            m_fade = new gantrix::MotionAnimation(*fade, this);
            connect(m_fade, &QVariantAnimation::valueChanged, this, [this] {
                update();
            });
            connect(m_fade, &QAbstractAnimation::finished, m_fade, &QObject::deleteLater);
            m_fade->run();
        }
    }
    // Repaints in every case, including the paths that make no fade.
    update();
}

void DefaultCardSymbol::paintEvent(QPaintEvent *)
{
    const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
    const auto ink = [&env](bool accent) {
        return accent ? env.accent.ink.resolve(env.colorScheme) : gantrix::Ink::secondary().resolve(env.colorScheme);
    };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    // Fade progress runs from 0 to 1 and is 1 at rest. For example, at 0.4 the old symbol paints
    // at opacity 0.6 and the new one at 0.4.
    const double shown = fade() ? m_fade->at(0, 1) : 1;
    if (shown < 1 && !m_previous.empty()) {
        painter.setOpacity(1 - shown);
        gantrix::Symbol::paint(painter, area, m_previous, ink(m_previousAccentInk));
    }
    painter.setOpacity(shown);
    gantrix::Symbol::paint(painter, area, m_symbol, ink(m_accentInk));
}

// ---- card ----

DefaultCard::DefaultCard(BrantleModel &model, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_compact(compact)
    , m_symbol(new DefaultCardSymbol)
    , m_title(new gantrix::InkLabel({}, gantrix::Font::system13Semibold(), gantrix::Ink::primary()))
    , m_detail(new gantrix::InkLabel({}, gantrix::Font::plain11_5(), gantrix::Ink::secondary()))
    , m_button(new gantrix::PillButton({}, true, false))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // Plain text keeps reasons and names from being read as rich-text markup.
    for (gantrix::InkLabel *label : {m_title, m_detail}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    gantrix::addFlexibleGap(row, 8, 0);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // The click acts on whatever the current face's action is, so the same button serves both
    // actions.
    connect(m_button, &QAbstractButton::clicked, this, &DefaultCard::act);
    gantrix::GlassCard::castShadow(this, gantrix::Radius::r14);
    // Every published status goes through follow, which is the only place m_status changes.
    model.subscribe(&BrantleModel::statusChanged, this, [this](const DefaultStatus &status) {
        follow(status);
    });
    // how a give-back went is known after the status it left: the role tells of it as a change
    connect(
        &model,
        &BrantleModel::willChange,
        this,
        [this] {
            // Queued, this runs from the event loop after the emitting code returns. The card
            // re-applies only when the stay line differs from the one shown, so other changes cost
            // nothing.
            if (stayLine() != m_stays) {
                apply();
            }
        },
        Qt::QueuedConnection);
}

DefaultCard::~DefaultCard() = default;

QLabel *DefaultCard::titleLabel() const
{
    return m_title;
}

QLabel *DefaultCard::detailLabel() const
{
    return m_detail;
}

void DefaultCard::follow(const DefaultStatus &status)
{
    // a reason belongs to the status it was given for
    if (status != m_status) {
        // The same status arriving again keeps a failure reason on screen.
        m_failure.clear();
    }
    m_status = status;
    apply();
}

void DefaultCard::apply()
{
    if (!m_model) {
        return;
    }
    // m_model is a QPointer; once the model is gone, apply and act do nothing.
    m_face = DefaultCardFace::of(m_status,
        m_compact,
        m_model->choices().names(),
        m_model->context().product().name,
        m_model->role().previousBrowserName());
    m_symbol->setSymbol(m_face.symbol, m_face.isDefault);
    m_title->setText(qs(m_face.title));
    // a refused change says why in place of the usual line, until the status moves; so do web links the desktop kept
    // here when they were given back
    m_stays = stayLine();
    // Precedence for the detail line is a Make Default failure, then the stay line, then the
    // face's own detail. Either of the first two is drawn in danger ink.
    const std::string &refused = m_failure.empty() ? m_stays : m_failure;
    const std::optional<std::string> detail = refused.empty() ? m_face.detail : std::optional(refused);
    m_detail->setText(detail ? qs(*detail) : QString());
    // With no detail at all, the line is hidden so it leaves no empty gap.
    m_detail->setVisible(detail.has_value());
    m_detail->setInk(refused.empty() ? gantrix::Ink::secondary() : gantrix::Ink::danger());
    m_button->setVisible(m_face.action != DefaultCardFace::Action::none);
    m_button->setText(qs(m_face.actionTitle));
    m_button->setProminent(m_face.prominent);
    // Wrapped text and button visibility change the size hint, so the layout must be told.
    updateGeometry();
}

std::string DefaultCard::stayLine() const
{
    // The stay line only applies while another program is the default.
    if (!m_model || m_status.isBrantle()) {
        return {};
    }
    // Held means the http or the https handler is still this program, judged against its own id.
    const bool held = (m_status.http && Router::isSelf(*m_status.http, m_status.selfID))
        || (m_status.https && Router::isSelf(*m_status.https, m_status.selfID));
    const std::optional<GiveBackResult> &gave = m_model->role().lastGiveBack();
    // Only a recorded web give-back that carries a failure text produces a line.
    if (!held || !gave || !(gave->kind == LinkKind::web()) || gave->failure.empty()) {
        return {};
    }
    return Words::stayWith(Words::kind(LinkKind::web()), m_model->context().product().name, gave->failure);
}

void DefaultCard::act()
{
    if (!m_model) {
        return;
    }
    switch (m_face.action) {
    case DefaultCardFace::Action::none:
        return;
    case DefaultCardFace::Action::giveBack:
        // Its outcome comes back through the status and willChange rather than a callback.
        m_model->role().giveBackWeb();
        return;
    case DefaultCardFace::Action::makeDefault: {
        // The old reason is cleared before trying. The QPointer makes a callback that arrives
        // after the card is destroyed a no-op.
        m_failure.clear();
        QPointer<DefaultCard> self(this);
        m_model->role().makeDefault([self](const std::string &reason) {
            if (self) {
                self->m_failure = reason;
                self->apply();
            }
        });
        // Re-applies at once so the cleared reason leaves the detail line; a later callback may
        // put a new one back.
        apply();
        return;
    }
    }
}

void DefaultCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Uses the same radius as the shadow cast in the constructor, so the card and its shadow line
    // up.
    gantrix::GlassCard::paint(painter, QRectF(rect()), gantrix::Radius::r14, gantrix::ViewEnv::of(this).colorScheme);
}

} // namespace brantle
