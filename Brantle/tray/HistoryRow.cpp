// HistoryRow: one recent link in the tray panel, its why line, and asking again, copying or making a rule.
#include "Brantle/tray/HistoryRow.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/pieces/RowParts.h"
#include "BrantleCore/HostPattern.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/Words.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/Formatting.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/KeyPolicy.h"
#include "GantrixUI/foundation/Look.h"
#include "GantrixUI/foundation/MenuKeys.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "Platform/QtText.h"

namespace brantle
{

namespace
{

// Side in pixels of both the icon label and the pixmap that refresh asks the icon for.
constexpr int iconSide = 22;

using platform::qs;

/// The link past its scheme and site ("/a/1?x"), "/" when nothing follows the site; the text itself when it is no
/// link with a site.
std::string pastSite(const std::string &link)
{
    const std::size_t start = link.find("://");
    if (start == std::string::npos) {
        return link;
    }
    const std::size_t rest = link.find_first_of("/?#", start + 3);
    return rest == std::string::npos ? std::string("/") : link.substr(rest);
}

/// The time's label: its digits take cells of one width, so the times of the rows line up.
gantrix::InkLabel *makeTimeLabel()
{
    // Made with no text; refresh sets the time on every entry change.
    auto *label = new gantrix::InkLabel({}, gantrix::Font::plain11_5(), gantrix::Ink::tertiary());
    label->setEvenDigits(true);
    return label;
}

QTime localTime(gantrix::Date at)
{
    // Only the local time of day is kept; the date is dropped.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().time();
}

QString shortTime(gantrix::Date at)
{
    // The visible label stays in the locale's short form; only the spoken name gets seconds,
    // through spokenTime.
    return QLocale(qs(gantrix::Formatting::locale())).toString(localTime(at), QLocale::ShortFormat);
}

/// `format` (a locale's short time) with the seconds after the minutes, set off as the minutes are from the hours.
QString withSeconds(QString format)
{
    // Trace for "h:mm AP": minutes is 2 and end becomes 4. hours walks back to 1 because
    // format.at(0) is 'h', so the separator is ":" and the result is "h:mm:ss AP". With no 'h' or
    // 'H' before the minutes, hours reaches 0 and ":" is used.
    const qsizetype minutes = format.indexOf(u'm');
    // A format that already has seconds, or no minutes at all, is returned untouched.
    if (format.contains(u's') || minutes < 0) {
        return format;
    }
    qsizetype end = minutes;
    while (end < format.size() && format.at(end) == u'm') {
        ++end;
    }
    qsizetype hours = minutes;
    // Stops just after the last hour letter before the minutes, so everything between the two is
    // the separator ("." in "HH.mm").
    while (hours > 0 && format.at(hours - 1) != u'h' && format.at(hours - 1) != u'H') {
        --hours;
    }
    const QString separator = hours > 0 ? format.mid(hours, minutes - hours) : QStringLiteral(":");
    return format.insert(end, separator + QStringLiteral("ss"));
}

/// The time as the row shows it, with its seconds: two links of one minute to one site read apart.
QString spokenTime(gantrix::Date at)
{
    const QLocale locale(qs(gantrix::Formatting::locale()));
    return locale.toString(localTime(at), withSeconds(locale.timeFormat(QLocale::ShortFormat)));
}

} // namespace

// The labels start empty; refresh, called once the layout is built, fills them. m_model is a
// QPointer, so a model that goes away only silences refresh and the actions.
HistoryRow::HistoryRow(BrantleModel &model, LinkHistory::Entry entry, std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_entry(std::move(entry))
    , m_close(std::move(close))
    , m_icon(new QLabel)
    , m_title(elidedLine({}, gantrix::Font::system13Semibold(), gantrix::Ink::primary()))
    , m_time(makeTimeLabel())
    , m_why(elidedLine({}, gantrix::Font::plain11_5(), gantrix::Ink::secondary(), Qt::ElideRight))
{
    // Tab and clicks can both focus the row; paintEvent draws the same highlight for focus as for
    // hover.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_icon->setFixedSize(iconSide, iconSide);
    // The icon is hidden from screen readers because the row's own accessible name already carries
    // its text.
    gantrix::AccessibleMark::hide(m_icon);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(m_title, 1);
    top->addWidget(m_time, 0);
    texts->addLayout(top);
    texts->addWidget(m_why);
    row->addLayout(texts, 1);
    refresh();
    gantrix::AccessibleControl::adopt(this);
}

HistoryRow::~HistoryRow() = default;

std::string HistoryRow::title(std::string_view link)
{
    const auto url = gantrix::Url::parse(link);
    if (!url) {
        return std::string(link);
    }
    if (auto host = url->host()) {
        return *host;
    }
    return url->lastPathComponent();
}

std::optional<std::size_t> HistoryRow::ruleNumber(const std::optional<gantrix::Uuid> &rule, std::span<const Rule> rules)
{
    // Rules are matched by id, not by place, so a deleted rule gives none and a moved rule gives
    // its new position.
    if (!rule) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].id == *rule) {
            return i;
        }
    }
    return std::nullopt;
}

std::string HistoryRow::whyLine(const LinkHistory::Entry &entry, std::span<const Rule> rules, const Words::Names &names)
{
    // A link that was not opened shows only that text, with no destination or rule.
    if (entry.notOpened) {
        return *entry.notOpened;
    }
    const std::string why = Words::why(entry.decision.why, entry.decision.destination, rules, names);
    if (const auto number = ruleNumber(entry.rememberedRule, rules)) {
        // The position counts from 0 while the words count from 1: a remembered rule at index 2
        // reads as rule 3.
        return Words::rememberedAs(why, static_cast<long long>(*number) + 1);
    }
    return why;
}

std::string HistoryRow::tooltip(const LinkHistory::Entry &entry, const Words::Names &names)
{
    return Words::fromTo(Words::source(entry.source, names), Words::destinationName(entry.decision.destination, names))
        + "\n" + entry.link;
}

std::optional<std::string> HistoryRow::ruleSite(std::string_view link)
{
    const auto url = gantrix::Url::parse(link);
    // Only web links with a host get a site; other kinds get none, and makeMenu then leaves out
    // the rule item.
    if (!url || LinkKind::of(*url) != LinkKind::web()) {
        return std::nullopt;
    }
    const auto host = url->host();
    if (!host) {
        return std::nullopt;
    }
    return HostPattern::remembering(*host).host;
}

std::optional<PickerRequest> HistoryRow::askRequest(const LinkHistory::Entry &entry, const BrantleModel &model)
{
    auto url = gantrix::Url::parse(entry.link);
    // a line without a link (the clipboard held none) has nothing to ask about
    if (!url || url->scheme().empty()) {
        return std::nullopt;
    }
    // No keys are held, and the parsed link serves both as the request's link and as the one the
    // picker shows.
    return PickerRequest{Request{*url, entry.source, Keys{}}, *url, model.choices().choices(*url)};
}

void HistoryRow::setEntry(LinkHistory::Entry entry)
{
    m_entry = std::move(entry);
    refresh();
}

void HistoryRow::refresh()
{
    // Without a model the labels keep whatever they last showed.
    if (!m_model) {
        return;
    }
    const Words::Names names = m_model->choices().names();
    const std::vector<Rule> &rules = m_model->settings().rules;
    m_title->setText(qs(title(m_entry.link)));
    m_time->setText(shortTime(m_entry.at));
    m_why->setText(qs(whyLine(m_entry, rules, names)));
    setToolTip(qs(tooltip(m_entry, names)));
    // Only an Open destination names an app whose icon can be shown; every other destination gets
    // the placeholder.
    const auto *open = std::get_if<Destination::Open>(&m_entry.decision.destination.value);
    const QIcon icon = open ? m_model->catalog().icon(open->target.app) : AppCatalog::placeholderIcon();
    // The pixmap is taken at the screen's pixel ratio so the 22-pixel icon stays sharp on HiDPI.
    m_icon->setPixmap(icon.pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
    // the row reads as one element: site, time and why (a list names rows that read alike apart: `nameApart`)
    m_spoken = m_title->text() + QStringLiteral(", ") + spokenTime(m_entry.at) + QStringLiteral(", ") + m_why->text();
    // nameApart may have added a path or place after m_spoken; while that prefix still holds, the
    // longer name is kept so a refresh does not undo it.
    if (!accessibleName().startsWith(m_spoken)) {
        gantrix::nameAccessible(this, m_spoken);
    }
}

std::vector<std::string> HistoryRow::namesApart(const std::vector<std::pair<std::string, std::string>> &rows)
{
    // whether another row reads as `spoken` too, with the same link past its site when `rest` is given
    const auto alike = [&rows](const std::string &spoken, const std::optional<std::string> &rest) {
        // The row being named counts itself, so alike means at least one other row matches.
        return std::count_if(rows.begin(), rows.end(), [&](const auto &row) {
            return row.first == spoken && (!rest || pastSite(row.second) == *rest);
        }) > 1;
    };
    std::vector<std::string> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto &[spoken, link] = rows[i];
        std::string name = spoken;
        if (alike(spoken, std::nullopt)) {
            // what tells them apart: the link past its site, else the row's place in the list
            const std::string rest = pastSite(link);
            // Example: two rows that both read "a.com, 10:00:01, Opened" with links ".../x" and
            // ".../y" become "…, /x" and "…, /y". If both links end in "/x", each gets its place
            // counted from 1 along with the list's size.
            name += ", "
                + (alike(spoken, rest)
                        ? Words::historyRowPlace(static_cast<long long>(i) + 1, static_cast<long long>(rows.size()))
                        : rest);
        }
        names.push_back(std::move(name));
    }
    return names;
}

void HistoryRow::nameApart(const std::vector<HistoryRow *> &rows)
{
    std::vector<std::pair<std::string, std::string>> spoken;
    for (const HistoryRow *row : rows) {
        // Each row's m_spoken comes from its own refresh, so the rows must already be refreshed
        // when this runs.
        spoken.emplace_back(row->m_spoken.toStdString(), row->m_entry.link);
    }
    const std::vector<std::string> names = namesApart(spoken);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        gantrix::nameAccessible(rows[i], qs(names[i]));
    }
}

void HistoryRow::closePanel() const
{
    // The close callback may be empty, as in a row shown outside the panel.
    if (m_close) {
        m_close();
    }
}

void HistoryRow::askAgain()
{
    // The panel closes even when nothing will be shown afterwards, for example when the text is no
    // link or there are no views.
    closePanel();
    if (!m_model || m_model->views() == nullptr) {
        return;
    }
    if (const auto request = askRequest(m_entry, *m_model)) {
        m_model->views()->showPicker(*request);
    }
}

void HistoryRow::copyLink()
{
    closePanel();
    // Without a clipboard, the copy does nothing beyond closing the panel.
    if (m_model && m_model->desktop().mac.board != nullptr) {
        m_model->desktop().mac.board->setText(qs(m_entry.link));
    }
}

void HistoryRow::makeRule()
{
    closePanel();
    if (m_model) {
        m_model->choices().makeRule(m_entry);
    }
}

QMenu *HistoryRow::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The list deletes rows whose entries are gone, possibly while this menu is open; the QPointer
    // keeps the actions from reaching a deleted row. The menu is the connections' context, so they
    // end with it.
    QPointer<HistoryRow> self(this);
    connect(menu->addAction(qs(Words::copyLink())), &QAction::triggered, menu, [self] {
        if (self) {
            self->copyLink();
        }
    });
    if (const auto site = ruleSite(m_entry.link)) {
        connect(menu->addAction(qs(Words::makeRuleFor(*site))), &QAction::triggered, menu, [self] {
            if (self) {
                self->makeRule();
            }
        });
    }
    return menu;
}

void HistoryRow::setHover(bool hover)
{
    // Repaints only on a real change, since enter and leave can repeat the same state.
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void HistoryRow::paintEvent(QPaintEvent *)
{
    // Unhovered and unfocused, the row paints nothing and the panel's glass shows through.
    if (!m_hover && !hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The highlight is a rounded rect of radius r8, coloured for the row's current colour scheme.
    painter.fillPath(gantrix::Look::continuousRoundedRect(QRectF(rect()), gantrix::Radius::r8),
        gantrix::Surface::subtle().resolve(gantrix::ViewEnv::of(this).colorScheme));
}

void HistoryRow::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QWidget::enterEvent(event);
}

void HistoryRow::leaveEvent(QEvent *event)
{
    setHover(false);
    QWidget::leaveEvent(event);
}

void HistoryRow::mouseReleaseEvent(QMouseEvent *event)
{
    // As with a button, a press that is dragged out of the row and released elsewhere does
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        askAgain();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void HistoryRow::keyPressEvent(QKeyEvent *event)
{
    // a button to a screen reader: Return and Space press it, once for a held key
    if (gantrix::KeyPolicy::isPlainReturn(*event) || event->key() == Qt::Key_Space) {
        // Held-key repeats are accepted too, so they do not reach the panel, even though only the
        // first one asks again.
        event->accept();
        if (gantrix::KeyPolicy::activates(*event)) {
            askAgain();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void HistoryRow::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu is built afresh on each opening, so its rule item matches the row's current link.
    gantrix::popUpContextMenu(makeMenu(this), event);
}

} // namespace brantle
