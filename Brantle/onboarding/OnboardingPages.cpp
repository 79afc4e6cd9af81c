// The four pages of the first-run window, built from the model, with their small drawn pieces.
#include "Brantle/onboarding/OnboardingPages.h"

#include <cmath>
#include <utility>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"
#include "Brantle/onboarding/OnboardingFlow.h"
#include "Brantle/onboarding/OnboardingPieces.h"
#include "Brantle/pieces/DefaultCard.h"
#include "Brantle/tray/StatusController.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/WordsOnboarding.h"
#include "BrantleCore/WordsSettings.h"
#include "GantrixKit/AppContext.h"
#include "GantrixUI/controls/ChipPicker.h"
#include "GantrixUI/foundation/ControlAccess.h"
#include "GantrixUI/foundation/FlexibleGap.h"
#include "GantrixUI/foundation/InkLabel.h"
#include "GantrixUI/foundation/ViewEnv.h"
#include "GantrixUI/glass/GlassBasics.h"
#include "Platform/HeldKeys.h"
#include "Platform/QtText.h"

namespace brantle
{

using gantrix::InkLabel;
namespace Ink = gantrix::Ink;
namespace Font = gantrix::Font;

namespace
{

using platform::qs;

// Every page passes this name into its Words texts so that those texts can name the program; it is
// read from the model's app context each time a page is built.
std::string productName(const BrantleModel &model)
{
    return model.context().product().name;
}

// A text that takes as many lines as it needs.
InkLabel *wrapped(const std::string &value, const QFont &font, const gantrix::DynamicColor &ink)
{
    // The label is made without a parent; the layout it is added to reparents it once that layout
    // sits on a widget. Word wrap lets the label's height grow with the width it gets.
    auto *label = new InkLabel(qs(value), font, ink);
    label->setWordWrap(true);
    return label;
}

// Uses the large rounded bold font and the primary ink, and marks the label with the heading role
// so assistive technology can move from one page title to the next.
InkLabel *title(const std::string &value)
{
    InkLabel *label = wrapped(value, Font::rounded26Bold(), Ink::primary());
    gantrix::AccessibleMark::set(label, {QAccessible::Heading});
    return label;
}

// The running text under a title is set in the secondary ink, one step quieter than the title.
InkLabel *body(const std::string &value)
{
    return wrapped(value, Font::plain13(), Ink::secondary());
}

// The quietest text, in the tertiary ink: the caveats and hints at the foot of a page.
InkLabel *smallPrint(const std::string &value)
{
    return wrapped(value, Font::plain11_5(), Ink::tertiary());
}

// A page: a column aligned leading, 16 apart, centred in the height it is given.
QVBoxLayout *pageColumn(QWidget *page)
{
    // The outer layout is installed on the page, and both stretches have factor 1, so spare height
    // is split evenly above and below the inner column. Callers fill only the returned column.
    // Zero margins leave the page's inset to whatever holds the page.
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(16);
    column->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(column);
    outer->addStretch(1);
    return column;
}

// A symbol in the accent's ink 22 wide, then a text: the rows of the welcome points and the tips.
QHBoxLayout *pointRow(const char *symbol, const std::string &value)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->setContentsMargins(0, 0, 0, 0);
    // The symbol's frame is fixed at 22×18 with a 13-point glyph, and the ink is left empty so
    // SymbolView falls back to the accent's ink at paint time. The text's stretch of 1 gives it
    // the rest of the row, so the text wraps there.
    row->addWidget(new SymbolView(symbol, 13, QSize(22, 18), std::nullopt), 0, Qt::AlignVCenter);
    row->addWidget(wrapped(value, Font::plain13(), Ink::primary()), 1, Qt::AlignVCenter);
    return row;
}

// Rows of points sit 10 apart, closer than the page column's 16, so the list reads as one block.
QVBoxLayout *pointColumn()
{
    auto *points = new QVBoxLayout;
    points->setSpacing(10);
    points->setContentsMargins(0, 0, 0, 0);
    return points;
}

// The step number on a faint accent disc.
class StepNumber final : public QWidget
{
public:
    // Fixed at 16×16 to match the disc it paints. It ignores the mouse so clicks go to the pane
    // behind it.
    explicit StepNumber(int number)
        : m_number(number)
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // read as its number, before the step's text
        setAccessibleName(QString::number(number));
        gantrix::AccessibleMark::set(this, {QAccessible::StaticText, false, false, false});
    }

protected:
    // Draws a disc in the accent's top colour at 16% alpha, then the number centred on it in the
    // accent's ink. Both colours are resolved for the current colour scheme on every paint, so a
    // change of appearance needs only a repaint.
    void paintEvent(QPaintEvent *) override
    {
        const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor disc = env.accent.top.resolve(env.colorScheme);
        disc.setAlphaF(0.16F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(Font::rounded12Semibold());
        painter.setPen(env.accent.ink.resolve(env.colorScheme));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// The program's tray glyph at 16, as a template in the secondary ink.
class TrayGlyph final : public QWidget
{
public:
    // Fixed at the tray's 16×16 and transparent to the mouse, like the step number.
    TrayGlyph()
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // decoration: the hint beside it says where the program lives
        gantrix::AccessibleMark::hide(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const gantrix::ViewEnv env = gantrix::ViewEnv::of(this);
        const double scale = devicePixelRatioF();
        // Asks for the icon in device pixels. At a ratio of 1.5 that is ceil(24) = 24 px, and at
        // 1.25 it is ceil(20) = 20 px. Setting the same ratio on the image below makes it draw at
        // 16 logical pixels without resampling.
        QImage glyph = StatusController::icon(static_cast<int>(std::ceil(16 * scale))).image;
        // SourceIn composition is defined on premultiplied pixels, so the image is converted
        // first.
        glyph = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            // only the glyph's shape counts, as in the tray
            QPainter tint(&glyph);
            // SourceIn keeps each pixel's alpha from the glyph and takes its colour from the fill,
            // so every drawn pixel becomes the secondary ink. The tint painter ends with its
            // block, before the image is used again.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(glyph.rect(), Ink::secondary().resolve(env.colorScheme));
        }
        glyph.setDevicePixelRatio(scale);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 16, 16), glyph);
    }
};

// Holds the fallback browser's chips: one row at its own size, scrolled sideways when it is wider than the page, so
// that every chip can be reached (the keyboard's chip is brought into view).
class ChipHolder final : public QScrollArea
{
public:
    // A scroll area with no frame that takes no focus itself. Focus goes to the chips inside it.
    ChipHolder()
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // An ignored horizontal policy lets the page decide the width, however wide the chip row
        // is. A fixed vertical policy leaves the height to fitHeight.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // the glass shows through; a thin grey bar that reads on light and dark glass alike
        viewport()->setAutoFillBackground(false);
        horizontalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }"
                           "QScrollBar::handle:horizontal { background: rgba(128, 128, 128, 0.5); border-radius: 3px;"
                           " min-width: 24px; margin: 1px; }"
                           "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"
                           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
        // Watches focus across the whole application. When focus lands on any widget inside the
        // held row, the area scrolls just far enough to show it (zero margins). The holder is the
        // connection's context, and the handle is kept for the destructor.
        m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now != nullptr && widget() != nullptr && widget()->isAncestorOf(now)) {
                ensureWidgetVisible(now, 0, 0);
            }
        });
    }

    // the focus moves while the widget's own destructor hides the row: no longer this holder's to follow
    ~ChipHolder() override { disconnect(m_focusWatch); }
    ChipHolder(const ChipHolder &) = delete;
    ChipHolder &operator=(const ChipHolder &) = delete;

    // the chips shown before go
    void setChips(QWidget *chips)
    {
        // takeWidget gives the old row back to the caller, and deleting it keeps the old chips
        // from lingering. On the first call there is none, and deleting a null pointer does
        // nothing. setWidget then makes the area the owner of the new row.
        delete takeWidget();
        setWidget(chips);
        chips->setAutoFillBackground(false);
        fitHeight();
    }

protected:
    // A change of width can make the row start or stop overflowing, which adds or removes the
    // scroll bar's height.
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fitHeight();
    }

private:
    // as tall as the row, and the scroll bar below it only while the row is wider than the page
    void fitHeight()
    {
        if (widget() == nullptr) {
            return;
        }
        // For example, a row 30 tall in a holder narrower than the row, with a bar hint of 8,
        // gives a height of 38. Once the holder is at least as wide as the row, the height is 30.
        const bool wider = widget()->width() > width();
        setFixedHeight(widget()->height() + (wider ? horizontalScrollBar()->sizeHint().height() : 0));
    }

    // Kept so the destructor can cut the focus connection before the base class tears down the
    // row.
    QMetaObject::Connection m_focusWatch;
};

} // namespace

// Builds the welcome page afresh and returns it without a parent, so ownership passes to the
// caller. The symbol names are passed to SymbolView, which draws them through paintPageSymbol.
QWidget *welcomePage(BrantleModel &model)
{
    const std::string app = productName(model);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("welcome"));
    QVBoxLayout *column = pageColumn(page);
    auto *illustration = new SplitIllustration(model);
    auto *drawing = new QVBoxLayout;
    // The 6 below the drawing adds to the column's 16, giving the illustration 22 of room above
    // the title.
    drawing->setContentsMargins(0, 0, 0, 6);
    drawing->addWidget(illustration);
    column->addLayout(drawing);
    column->addWidget(title(Words::welcomeTitle()));
    column->addWidget(body(Words::welcomeBody(app)));
    QVBoxLayout *points = pointColumn();
    points->addLayout(pointRow("cursorarrow.click.2", Words::pointPicker()));
    points->addLayout(pointRow("arrow.triangle.branch", Words::pointRules()));
    points->addLayout(pointRow("person.2.fill", Words::pointProfiles()));
    points->addLayout(pointRow("lock.shield.fill", Words::pointLocal()));
    column->addLayout(points);
    column->addWidget(smallPrint(Words::honestLimit(app)));
    return page;
}

// Builds the default-browser page. Its numbered steps sit inside a glass pane with a radius of 14
// and 16 of padding on every side.
QWidget *defaultBrowserPage(BrantleModel &model)
{
    const std::string app = productName(model);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("default browser"));
    QVBoxLayout *column = pageColumn(page);
    column->addWidget(title(Words::defaultTitle(app)));
    column->addWidget(body(Words::defaultBody(app)));
    column->addWidget(new DefaultCard(model, false));

    auto *steps = new GlassPane(14);
    auto *list = new QVBoxLayout(steps);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(8);
    const std::string texts[] = {Words::defaultStep1(app), Words::defaultStep2(app), Words::defaultStep3()};
    int number = 1;
    // number++ hands each step its number before counting on, so the three discs read 1, 2 and 3
    // in the order of the texts.
    for (const std::string &step : texts) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // the disc's number sits on the text's first line
        row->addWidget(new StepNumber(number++), 0, Qt::AlignTop);
        row->addWidget(wrapped(step, Font::plain13(), Ink::primary()), 1, Qt::AlignTop);
        list->addLayout(row);
    }
    column->addWidget(steps);
    column->addWidget(smallPrint(Words::keepMeans(app)));
    return page;
}

// The two callbacks are moved into the slots of the switch and the button, so they live as long as
// those controls do.
QWidget *lastStepPage(BrantleModel &model,
    bool openAtLogin,
    std::function<void(bool)> switched,
    std::function<void()> setUpProfiles)
{
    const std::string app = productName(model);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("last step"));
    QVBoxLayout *column = pageColumn(page);
    column->addWidget(title(Words::lastTitle()));

    auto *login = new GlassPane(14);
    auto *loginRow = new QHBoxLayout(login);
    loginRow->setContentsMargins(16, 16, 16, 16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new InkLabel(qs(Words::openAtLoginTitle()), Font::system13Semibold(), Ink::primary()));
    texts->addWidget(wrapped(Words::openAtLoginDetail(app), Font::plain11_5(), Ink::secondary()));
    loginRow->addLayout(texts, 1);
    auto *toggle = new gantrix::GlowSwitch(qs(Words::openAtLoginTitle()));
    toggle->setObjectName(QStringLiteral("open at login"));
    toggle->setAccessibleName(qs(Words::openAtLoginTitle()));
    toggle->setAccessibleDescription(qs(Words::openAtLoginDetail(app)));
    // The switch's own label is hidden because the texts to its left already show it. Its
    // accessible name and description carry both texts for assistive technology.
    gantrix::ViewEnv::setLabelsHidden(toggle, true);
    // The initial state is set before the toggled connection exists, so showing the stored value
    // does not call switched.
    toggle->setChecked(openAtLogin);
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [switched = std::move(switched)](bool on) {
        switched(on);
    });
    loginRow->addWidget(toggle, 0, Qt::AlignVCenter);
    column->addWidget(login);

    QVBoxLayout *tips = pointColumn();
    tips->addLayout(pointRow("hand.point.up.left.fill", Words::tipRemember()));
    // holding a key at the click is no tip where the session cannot tell which keys are held
    if (platform::HeldKeys::readable()) {
        tips->addLayout(pointRow("option", Words::tipOption()));
    }
    // the tray panel's pause and the tray hint hold only where there is a tray (GNOME shows none by itself)
    const bool tray = StatusController::trayAvailable();
    if (tray) {
        tips->addLayout(pointRow("pause.circle", Words::tipPause()));
    }
    QHBoxLayout *profiles = pointRow("person.2.fill", Words::tipProfiles());
    // Puts a gap between the tip's text and the button so the button stays at the row's end.
    gantrix::addFlexibleGap(profiles, 8, 0);
    auto *button = new gantrix::PillButton(qs(Words::setUpProfiles()), false, false);
    button->setObjectName(QStringLiteral("set up profiles"));
    // A click only calls setUpProfiles. What follows is up to the caller.
    QObject::connect(button, &QAbstractButton::clicked, button, [setUpProfiles = std::move(setUpProfiles)] {
        setUpProfiles();
    });
    profiles->addWidget(button, 0, Qt::AlignVCenter);
    tips->addLayout(profiles);
    column->addLayout(tips);

    auto *hint = new QHBoxLayout;
    hint->setSpacing(8);
    if (tray) {
        hint->addWidget(new TrayGlyph, 0, Qt::AlignVCenter);
    }
    // With a tray, the hint says where the tray item is, beside its glyph. Without one, a
    // different text stands alone.
    hint->addWidget(smallPrint(tray ? Words::menuBarHint(app) : Words::noTrayHint(app)), 1, Qt::AlignVCenter);
    column->addLayout(hint);
    return page;
}

NoRulePage::NoRulePage(BrantleModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("no rule"));
    QVBoxLayout *column = pageColumn(this);
    column->addWidget(title(Words::noRuleTitle()));
    column->addWidget(body(Words::noRuleBody()));

    // The cards' closures can outlive the model. The guarded pointer lets each closure find out
    // that the model is gone and do nothing.
    QPointer<BrantleModel> weak(&model);
    // Reads the web fallback as it stands, passes it through change, and writes the result back
    // under "web" in a single settings edit. Each card supplies only its own change.
    const auto store = [weak](const std::function<Fallback(Fallback)> &change) {
        if (!weak) {
            return;
        }
        weak->editSettings([&change](BrantleSettings &settings) {
            settings.fallbacks["web"] = change(OnboardingFlow::webFallback(settings));
        });
    };
    // The chosen flags given here are only the starting look. refresh sets both cards from the
    // settings.
    m_pickerCard = new ChoiceCard("square.grid.3x1.below.line.grid.1x2",
        qs(Words::showThePicker()),
        qs(Words::pickerChoiceDetail()),
        true,
        [store] {
            store(&OnboardingFlow::choosePicker);
        });
    m_pickerCard->setObjectName(QStringLiteral("picker card"));
    m_browserCard = new ChoiceCard("safari",
        qs(Words::openInFallback()),
        qs(platform::HeldKeys::readable() ? Words::browserChoiceDetail() : Words::browserChoiceDetailNoKeys()),
        false,
        [store, weak] {
            store([weak](Fallback fallback) {
                return OnboardingFlow::chooseBrowser(std::move(fallback),
                    weak ? Browsers::visible(weak->apps(), weak->settings().browsers) : std::vector<AppInfo>{});
            });
        });
    m_browserCard->setObjectName(QStringLiteral("browser card"));
    // one group of two radio buttons, named by the page's question: one Tab stop, the arrows between them
    auto *cards = new QWidget;
    auto *cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    // Uses the page column's own spacing, so the two cards sit as far apart as any other rows of
    // the page.
    cardColumn->setSpacing(column->spacing());
    cardColumn->addWidget(m_pickerCard);
    cardColumn->addWidget(m_browserCard);
    cards->setAccessibleName(qs(Words::noRuleTitle()));
    gantrix::AccessibleMark::set(cards, {QAccessible::Grouping, false, false, false});
    column->addWidget(cards);
    // Hidden until refresh finds the browser card chosen.
    m_chipRow = new ChipHolder;
    m_chipRow->hide();
    column->addWidget(m_chipRow);
    // Starts empty and is filled with the count by refresh.
    m_count = smallPrint(std::string());
    m_count->setObjectName(QStringLiteral("browsers found"));
    column->addWidget(m_count);

    // Both signals call refresh: settings decide which card is chosen, and the app list decides
    // the count and the chips. The page is the subscription's context.
    model.subscribe(&BrantleModel::settingsChanged, this, [this](const BrantleSettings &) {
        refresh();
    });
    model.subscribe(&BrantleModel::appsChanged, this, [this](const std::vector<AppInfo> &) {
        refresh();
    });
}

// Returns null when no picker has been made yet, when the picker has been deleted (the guarded
// pointer clears itself), or while the row is hidden.
gantrix::ChipPicker *NoRulePage::chips() const
{
    return m_chips && !m_chipRow->isHidden() ? m_chips.data() : nullptr;
}

QString NoRulePage::countText() const
{
    return m_count->text();
}

// Sets the cards and the count first, then the chip row. If the picker is chosen, the row is only
// hidden and the chips are kept for a later switch back.
void NoRulePage::refresh()
{
    if (!m_model) {
        return;
    }
    const Fallback fallback = OnboardingFlow::webFallback(m_model->settings());
    const std::vector<AppInfo> visible = Browsers::visible(m_model->apps(), m_model->settings().browsers);
    m_pickerCard->setChosen(fallback.showPicker);
    m_browserCard->setChosen(!fallback.showPicker);
    m_count->setText(qs(Words::browsersFound(static_cast<long long>(visible.size()))));

    if (fallback.showPicker) {
        m_chipRow->hide();
        return;
    }
    // Rebuilds the chips only when none exist or the visible browsers differ from the last build.
    // For example, a newly found browser arrives through appsChanged, a new picker is made, and
    // setChips deletes the old one. Otherwise the existing picker is refreshed.
    if (!m_chips || visible != m_chipBrowsers) {
        m_chipBrowsers = visible;
        std::vector<std::string> ids;
        for (const AppInfo &app : visible) {
            ids.push_back(app.id);
        }
        QPointer<BrantleModel> weak = m_model;
        // The display names are held by the labeller as taken at this rebuild. A later rename
        // shows on the next rebuild.
        const auto names = m_model->choices().names();
        // The getter recomputes the selection from the live settings on each read, so edits made
        // elsewhere show. The setter writes chooseChip's fallback for the tapped app under "web".
        // Both do nothing once the model is gone.
        gantrix::Binding<std::string> selection{[weak] {
                                                    if (!weak) {
                                                        return std::string();
                                                    }
                                                    return OnboardingFlow::chipSelection(
                                                        OnboardingFlow::webFallback(weak->settings()),
                                                        Browsers::visible(weak->apps(), weak->settings().browsers));
                                                },
            [weak](const std::string &app) {
                if (weak) {
                    weak->editSettings([&app](BrantleSettings &settings) {
                        settings.fallbacks["web"] = OnboardingFlow::chooseChip(app);
                    });
                }
            }};
        m_chips = new gantrix::ChipPicker(qs(Words::fallbackBrowser()),
            std::move(ids),
            std::move(selection),
            std::function<QString(const std::string &)>([names](const std::string &id) {
                return qs(names.app(id));
            }));
        m_chips->setObjectName(QStringLiteral("fallback chips"));
        // The cast holds because m_chipRow is only ever the ChipHolder made in the constructor.
        static_cast<ChipHolder *>(m_chipRow)->setChips(m_chips);
    }
    // Shows the row, then makes the picker read its selection again from the binding.
    m_chipRow->show();
    m_chips->refresh();
}

} // namespace brantle
