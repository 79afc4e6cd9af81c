// The About tab: identity, links, support report button and the maker's other applications.
#include "GantrixUI/settings/AboutSettingsTab.h"

#include <cmath>

#include <QApplication>
#include <QDate>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "GantrixKit/AppContext.h"
#include "GantrixKit/Copy.h"
#include "GantrixKit/Formatting.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/FirstBaseline.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/LoginItems.h"
#include "GantrixUI/foundation/MacCalls.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "GantrixUI/settings/DiagnosticsSheet.h"
#include "GantrixUI/settings/SettingsCard.h"
#include "Platform/QtText.h"

namespace gantrix
{

namespace
{

using platform::qs;

/// A link: its title in the accent's ink, underlined while it has the keyboard; a click opens its address.
class LinkButton final : public QAbstractButton, public AccessibleControl
{
public:
    // The title doubles as the accessible name and the text measured by the size hint, so a later
    // setText changes all three.
    LinkButton(const QString &title, const QFont &font)
    {
        AccessibleControl::adopt(this);
        setText(title);
        setFont(font);
        // Strong focus lets Tab reach the link, which is the only way its focus underline in
        // paintEvent ever shows.
        setFocusPolicy(Qt::StrongFocus);
    }

    // The width is the title's advance rounded up plus 2 pixels, and the height is the font's line
    // height rounded up; no margins are reserved.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2,
            static_cast<int>(std::ceil(metrics.height()))};
    }

    QAccessible::Role accessRole() const override { return QAccessible::Link; }
    QString accessName() const override { return text(); }
    // An assistive press goes through click(), so it emits clicked and opens the address exactly
    // as a mouse click does.
    void press() override { click(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ViewEnv env = ViewEnv::of(this);
        QPainter painter(this);
        // The accent ink is resolved against the current colour scheme on each paint, so a scheme
        // change only needs a repaint; while pressed it drops to 70% alpha.
        QColor ink = env.accent.ink.resolve(env.colorScheme);
        if (isDown()) {
            ink.setAlphaF(0.7F);
        }
        painter.setPen(ink);
        // the keyboard's focus shows as an underline
        QFont font = this->font();
        font.setUnderline(hasFocus());
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// Links take the 12-point medium system font raised to demi-bold.
QFont linkFont()
{
    QFont font = Font::system12Medium();
    font.setWeight(QFont::DemiBold);
    return font;
}

// The pixel size is rounded to a whole pixel, so 11.5 would give 12; without a weight, the base
// font's weight stays.
QFont sized(const QFont &base, double pixels, std::optional<QFont::Weight> weight = std::nullopt)
{
    QFont font = base;
    font.setPixelSize(static_cast<int>(std::round(pixels)));
    if (weight) {
        font.setWeight(*weight);
    }
    return font;
}

/// `content` centred in a row as wide as its column, itself at most `maxWidth` wide (so that wrapping text in it
/// wraps to its full height).
QWidget *centredIn(QWidget *content, int maxWidth)
{
    // The row has no margins, so the content's own maximum width, not the row, is what caps the
    // text.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setMaximumWidth(maxWidth);
    // wider as room allows, keeping any height-for-width
    QSizePolicy policy = content->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    content->setSizePolicy(policy);
    // the content takes the width up to its limit; the spacers take what is left, half on each side
    layout->addStretch(0);
    layout->addWidget(content, 1);
    layout->addStretch(0);
    return row;
}

/// A centred, wrapping text at most `maxWidth` wide.
QWidget *centred(const QString &line, const QFont &font, const DynamicColor &ink, int maxWidth)
{
    // Plain text keeps catalog names and host lines from being read as markup; word wrap with
    // horizontal centring keeps each wrapped line centred.
    auto *label = new InkLabel(line, font, ink);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return centredIn(label, maxWidth);
}

/// The version line: one centred line whose digits take cells of one width.
QWidget *versionLine(const QFont &font, const DynamicColor &ink, int maxWidth)
{
    // Eliding keeps the version on one line within the column, where the other texts wrap.
    auto *label = new InkLabel(AboutSettingsTab::versionText(AppContext::version(), AppContext::build()), font, ink);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setElided(true);
    label->setEvenDigits(true);
    return centredIn(label, maxWidth);
}

/// The application's icon, `size` square, as the application has it when drawn: an icon set after the tab was made
/// (a start for links sets it late) shows too. Hidden from assistive technology.
class AppIconView final : public QWidget
{
public:
    // The fixed size keeps the layout from stretching the icon; paintEvent scales the icon into
    // this square.
    explicit AppIconView(int size)
    {
        setObjectName(QStringLiteral("app icon"));
        setFixedSize(size, size);
        AccessibleMark::hide(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The icon is fetched on every paint, not cached, which is what lets a late-set
        // application icon appear.
        QApplication::windowIcon().paint(&painter, rect());
    }

    bool event(QEvent *event) override
    {
        // Qt sends this event to widgets when the application's icon changes; a repaint is enough,
        // since the icon is read while painting.
        if (event->type() == QEvent::ApplicationWindowIconChange) {
            update();
        }
        return QWidget::event(event);
    }
};

QWidget *appIcon(int size)
{
    return new AppIconView(size);
}

// Only these three schemes pass; anything else, including file or custom schemes, makes open() do
// nothing.
bool opensHere(const Url &url)
{
    const std::string scheme = url.scheme();
    return scheme == "https" || scheme == "http" || scheme == "mailto";
}

} // namespace

AboutSettingsTab::AboutSettingsTab(const AppContext &context,
    QString aboutLine,
    std::optional<QString> privacyLine,
    ReportFields reportFields,
    bool showsOtherApps,
    QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_aboutLine(std::move(aboutLine))
    , m_privacyLine(std::move(privacyLine))
    , m_reportFields(std::move(reportFields))
    , m_showsOtherApps(showsOtherApps)
{
    // The default loader passes done to the catalog through a queued call on qApp, so rows handed
    // over on another thread reach done on the application object's thread.
    m_loader =
        [](std::optional<Url> from, std::string excluding, std::function<void(std::vector<QuibCatalog::App>)> done) {
            QuibCatalog::load(std::move(from), std::move(excluding), [done](std::vector<QuibCatalog::App> apps) {
                // the rows arrive on the loader's thread
                QMetaObject::invokeMethod(
                    qApp,
                    [done, apps = std::move(apps)] {
                        done(apps);
                    },
                    Qt::QueuedConnection);
            });
        };
    // The column is installed before build(), which adds each body through layout() and would have
    // nothing to add to without it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    build();
}

AboutSettingsTab::~AboutSettingsTab() = default;

QString AboutSettingsTab::versionText(std::string_view version, std::string_view build)
{
    // The build string is appended in parentheses: a build "512" ends the line with " (512)".
    return qs(Copy::Settings::version(version)) + QStringLiteral(" (")
        + QString::fromUtf8(build.data(), static_cast<qsizetype>(build.size())) + QLatin1Char(')');
}

std::optional<QString> AboutSettingsTab::releaseText(const std::optional<ReleaseDay> &day)
{
    if (!day) {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(QString::fromStdString(day->iso()), Qt::ISODate);
    const QLocale locale(QString::fromStdString(Formatting::locale()));
    // the long date without its weekday: "March 14, 2025"
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // The weekday field and any commas or spaces after it go. "d MMMM yyyy, dddd" becomes "d MMMM
    // yyyy, ", then the trim and the chop of the trailing comma leave "d MMMM yyyy".
    pattern.remove(QRegularExpression(QStringLiteral("dddd[,\\s]*")));
    pattern = pattern.trimmed();
    if (pattern.endsWith(QLatin1Char(','))) {
        pattern.chop(1);
    }
    const std::string longDate = locale.toString(date, pattern).toStdString();
    return qs(Copy::format("updates.released", "Released %@", {longDate}));
}

QString AboutSettingsTab::privacyText() const
{
    // value_or takes the kit's sentence as an argument, so it is built even when the host supplied
    // its own line.
    return m_privacyLine.value_or(qs(Copy::Settings::privacy(m_context.product())));
}

bool AboutSettingsTab::showsSupport() const
{
    // The same Links::support check gates the support block in both buildGlass and buildPlain, so
    // this answer matches what is drawn.
    return Links::support(m_context.config()).has_value();
}

void AboutSettingsTab::sendReport()
{
    // While a sheet exists, a second request is ignored rather than stacking another sheet.
    if (m_sheet) {
        return;
    }
    // made now, from the host's fields of this moment
    m_report = QString::fromStdString(
        Diagnostics::report(m_context, m_reportFields ? m_reportFields() : Diagnostics::Fields{}));
    m_sheet = new DiagnosticsSheet(m_context, *m_report, this);
    // Closing the sheet clears the report and schedules the sheet's deletion; the QPointer then
    // nulls m_sheet, which lets a later request open a new one.
    connect(m_sheet, &QDialog::finished, this, [this] {
        m_report.reset();
        if (m_sheet) {
            m_sheet->deleteLater();
        }
    });
    m_sheet->open();
}

void AboutSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without the other-apps section, or with an empty loader set through setCatalogLoader,
    // nothing is fetched.
    if (!m_showsOtherApps || !m_loader) {
        return;
    }
    // loaded afresh on every appearance; the answer is taken whenever it comes
    const QPointer<AboutSettingsTab> guard(this);
    // The QPointer guard drops an answer that arrives after the tab is destroyed; a live tab
    // passes it to setOthers, which ignores an unchanged list.
    m_loader(m_context.config().quibAppsURL(), m_context.bundleId(), [guard](std::vector<QuibCatalog::App> apps) {
        if (guard) {
            guard->setOthers(std::move(apps));
        }
    });
}

bool AboutSettingsTab::event(QEvent *event)
{
    // the presentation follows the tree the tab is in, which may be put together after the tab was made
    const bool moved = event->type() == ViewEnv::changeType() || event->type() == QEvent::ParentChange
        || event->type() == QEvent::Show;
    // This runs before QWidget::event dispatches, so on a Show a changed glass choice rebuilds the
    // body before showEvent starts the catalog load. An unchanged choice never rebuilds.
    if (moved && ViewEnv::of(this).settingsGlass != m_glass) {
        build();
    }
    return QWidget::event(event);
}

void AboutSettingsTab::setOthers(std::vector<QuibCatalog::App> apps)
{
    // Each showing reloads the catalog, so an equal list keeps the current body instead of
    // rebuilding it.
    if (apps == m_others) {
        return;
    }
    m_others = std::move(apps);
    build();
}

void AboutSettingsTab::open(const std::optional<Url> &url)
{
    // only web and mail addresses: catalog rows come from the network
    if (url && opensHere(*url)) {
        // A missing address or one with another scheme is ignored silently; the environment's
        // system calls do the opening.
        ViewEnv::of(this).macCalls->open(*url);
    }
}

void AboutSettingsTab::build()
{
    // The glass choice is recorded first, so event() compares later environments against the one
    // this body was built for.
    m_glass = ViewEnv::of(this).settingsGlass;
    if (m_body) {
        // the body going is never read again: it leaves without a word from each of its elements
        AccessibleMark::hide(m_body);
        // Hiding at once keeps the old body out of the layout until the event loop actually
        // deletes it, so both bodies never share the column.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = m_glass ? buildGlass() : buildPlain();
    layout()->addWidget(m_body);
    // A hidden tab needs nothing here: the new body shows along with the tab when it appears.
    if (isVisible()) {
        // the new body shows as one, as the tab itself does
        AccessibleControl::showWhole(m_body);
    }
}

QWidget *AboutSettingsTab::buildGlass()
{
    const OwnerConfig &config = m_context.config();
    const Product &product = m_context.product();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // Blocks stack 12 pixels apart, with every text capped at 420 pixels wide and centred.
    column->setSpacing(12);

    auto *identity = new QWidget;
    auto *stack = new QVBoxLayout(identity);
    stack->setContentsMargins(0, 16, 0, 16);
    stack->setSpacing(0);
    stack->addWidget(appIcon(88), 0, Qt::AlignHCenter);
    stack->addSpacing(8);
    stack->addWidget(centred(qs(product.name), Font::rounded26Bold(), Ink::primary(), 420));
    stack->addSpacing(2);
    stack->addWidget(versionLine(Font::plain11_5(), Ink::secondary(), 420));
    if (const auto released = releaseText(config.releaseDay())) {
        stack->addWidget(centred(*released, Font::plain11_5(), Ink::tertiary(), 420));
    }
    stack->addSpacing(12);
    stack->addWidget(centred(m_aboutLine, Font::plain13(), Ink::primary(), 420));
    stack->addSpacing(8);
    stack->addWidget(centred(privacyText(), Font::plain11_5(), Ink::secondary(), 420));
    stack->addSpacing(12);
    // The seller's name always shows; the site link joins it on the same centred row only when the
    // config has a site address.
    auto *maker = new QHBoxLayout;
    maker->setSpacing(12);
    maker->addWidget(new InkLabel(qs(Copy::Settings::seller()), Font::plain11_5(), Ink::tertiary()));
    if (const auto site = config.siteURL()) {
        auto *link = new LinkButton(qs(Copy::Settings::siteLink(product)), linkFont());
        connect(link, &QAbstractButton::clicked, this, [this, site] {
            open(site);
        });
        maker->addWidget(link);
    }
    stack->addLayout(maker);
    stack->setAlignment(maker, Qt::AlignHCenter);
    column->addWidget(identity);

    // without a support address there is no card at all, and so no report to make
    if (const auto mailLink = Links::support(config)) {
        // Without a configured email the address is empty, and the link, line and caption are
        // built from that empty text.
        const std::string address = config.supportEmail().value_or("");
        auto *trailing = new QWidget;
        auto *buttons = new QVBoxLayout(trailing);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(8);
        auto *send = new PillButton(qs(Copy::Diagnostics::button()), false, false);
        connect(send, &QAbstractButton::clicked, this, &AboutSettingsTab::sendReport);
        buttons->addWidget(send, 0, Qt::AlignRight);
        auto *write = new LinkButton(qs(address), linkFont());
        connect(write, &QAbstractButton::clicked, this, [this, mailLink] {
            open(mailLink);
        });
        buttons->addWidget(write, 0, Qt::AlignRight);
        auto *card = new SettingsCard;
        card->addRow(new SettingsRow(qs(Copy::Settings::supportLine(address)),
            qs(Copy::Diagnostics::caption(address, product)),
            trailing));
        column->addWidget(card);
    }

    if (!m_others.empty()) {
        auto *card = new SettingsCard(qs(Copy::Settings::otherApps(product)));
        // Each Download link opens its own address through open(), so a catalog row whose address
        // is not web or mail does nothing when clicked.
        const auto download = [this](const std::optional<Url> &url) {
            auto *link = new LinkButton(qs(Copy::Settings::download()), linkFont());
            connect(link, &QAbstractButton::clicked, this, [this, url] {
                open(url);
            });
            return link;
        };
        // The offer row, when configured, comes before the catalog's own rows.
        if (const auto offer = config.varibinURL()) {
            card->addRow(new SettingsRow(qs(Copy::Settings::getAllInQuib(product)), std::nullopt, download(offer)));
        }
        for (const QuibCatalog::App &app : m_others) {
            card->addRow(new SettingsRow(qs(app.name), qs(app.line), download(app.url)));
        }
        column->addWidget(card);
    }
    return body;
}

QWidget *AboutSettingsTab::buildPlain()
{
    const OwnerConfig &config = m_context.config();
    const Product &product = m_context.product();
    const QFont body13 = Font::plain13();
    const QFont callout = sized(Font::plain13(), 12);
    const QFont caption = sized(Font::plain13(), 10);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    // The plain column keeps 28-pixel margins and 10-pixel spacing; the `above` argument of the
    // helpers adds extra space on top of that spacing.
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(10);
    // centre adds a widget at its own size, centred; text adds a full-width row whose own spacers
    // do the centring.
    const auto centre = [column](QWidget *widget, int above = 0) {
        if (above > 0) {
            column->addSpacing(above);
        }
        column->addWidget(widget, 0, Qt::AlignHCenter);
    };
    const auto text = [column](QWidget *row, int above = 0) {
        if (above > 0) {
            column->addSpacing(above);
        }
        column->addWidget(row);
    };
    const auto link = [this](const QString &title, const std::optional<Url> &url, const QFont &font) {
        auto *button = new LinkButton(title, font);
        connect(button, &QAbstractButton::clicked, this, [this, url] {
            open(url);
        });
        return button;
    };

    centre(appIcon(96));
    text(centred(qs(product.name), sized(Font::system15Semibold(), 22), Ink::primary(), 380));
    text(versionLine(body13, Ink::secondary(), 380));
    if (const auto released = releaseText(config.releaseDay())) {
        text(centred(*released, callout, Ink::secondary(), 380));
    }
    text(centred(m_aboutLine, body13, Ink::primary(), 380), 6);
    text(centred(privacyText(), callout, Ink::secondary(), 380));
    text(centred(qs(Copy::Settings::seller()), callout, Ink::secondary(), 380), 8);
    if (const auto site = config.siteURL()) {
        centre(link(qs(Copy::Settings::siteLink(product)), site, callout));
    }
    // Here the support line is itself the mail link, with the report button and its caption below
    // it, not a card.
    if (const auto mailLink = Links::support(config)) {
        const std::string address = config.supportEmail().value_or("");
        centre(link(qs(Copy::Settings::supportLine(address)), mailLink, callout));
        auto *send = new QPushButton(qs(Copy::Diagnostics::button()));
        // the form is tinted with the accent: the button's title takes its ink
        followInk(send, std::nullopt);
        connect(send, &QAbstractButton::clicked, this, &AboutSettingsTab::sendReport);
        centre(send, 6);
        text(centred(qs(Copy::Diagnostics::caption(address, product)), caption, Ink::secondary(), 380));
    }
    if (!m_others.empty()) {
        column->addSpacing(6);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        column->addWidget(divider);
        column->addSpacing(6);
        text(centred(qs(Copy::Settings::otherApps(product)), sized(Font::system13Semibold(), 13), Ink::primary(), 380));
        if (const auto offer = config.varibinURL()) {
            centre(link(qs(Copy::Settings::getAllInQuib(product)), offer, callout));
        }
        const QFont nameFont = sized(body13, 13, QFont::Medium);
        for (const QuibCatalog::App &app : m_others) {
            auto *row = new QWidget;
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto *lines = new QVBoxLayout;
            lines->setSpacing(1);
            lines->addWidget(new InkLabel(qs(app.name), nameFont, Ink::primary()));
            auto *about = new InkLabel(qs(app.line), callout, Ink::secondary());
            about->setWordWrap(true);
            lines->addWidget(about);
            // the name and "Download" stand on one baseline
            const int name = FirstBaseline::of(nameFont);
            const int download = FirstBaseline::of(callout);
            FirstBaseline::add(line, lines, download - name, 1);
            FirstBaseline::add(line, link(qs(Copy::Settings::download()), app.url, callout), name - download);
            // Each app row is capped at 380 pixels and centred like the texts above it.
            column->addWidget(centredIn(row, 380));
        }
    }
    return body;
}

} // namespace gantrix
