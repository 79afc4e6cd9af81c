// NoticeCard, the floating card reporting a finished task, and its translucent backdrop.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

class QAbstractButton;
class QPainter;

namespace gantrix
{

/// How a finished task ended.
enum class NoticeOutcome {
    done,
    failed,
};

/// The heads-up backdrop behind a notice card. No desktop blur reaches a Qt widget here, so it is a translucent wash
/// of the window colour that lets what is behind the card show through.
struct HUDBlur {
    static void paint(QPainter &painter, const QPainterPath &shape, bool dark);
};

/// A floating card reporting a finished task: a badge (the check, the task's symbol, or a warning triangle when it
/// failed), the title, an optional preview, detail and folder link, and up to two buttons at the trailing edge. It
/// tells assistive technology its title each time it comes on screen (never while drawn offscreen).
class NoticeCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeCard)

public:
    struct Action {
        QString title;
        bool prominent = false;
        std::function<void()> run;
    };
    struct Folder {
        QString name;
        std::function<void()> open;
    };

    /// The badge a card shows.
    enum class Badge {
        check, ///< the drawn check on an accent disc
        symbol, ///< the task's symbol on the accent gradient
        warning, ///< the warning triangle on a neutral disc, without glow
    };

    /// Keeps only the first two actions.
    NoticeCard(NoticeOutcome outcome,
        std::optional<std::string> symbol,
        QString title,
        std::optional<QString> preview,
        std::optional<QString> detail,
        std::vector<Action> actions,
        std::optional<Folder> folder,
        double width,
        QWidget *parent = nullptr);
    ~NoticeCard() override;

    static Badge badge(NoticeOutcome outcome, bool hasSymbol);

    Badge badge() const { return badge(m_outcome, m_symbol.has_value()); }
    const std::vector<Action> &actions() const { return m_actions; }
    /// The action buttons in order, and the folder link (none without a folder).
    const std::vector<QAbstractButton *> &actionButtons() const { return m_buttons; }
    QAbstractButton *folderLink() const { return m_folderLink; }
    /// The card itself inside the widget (the rest is room for its shadow).
    QRectF cardRect() const;
    /// The lines of the title, preview and detail as drawn.
    QStringList titleLines() const;
    QStringList previewLines() const;
    QStringList detailLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void layoutContent();
    double textWidth() const;

    NoticeOutcome m_outcome;
    std::optional<std::string> m_symbol;
    QString m_title;
    std::optional<QString> m_preview;
    std::optional<QString> m_detail;
    std::vector<Action> m_actions;
    std::optional<Folder> m_folder;
    double m_width;
    std::vector<QAbstractButton *> m_buttons;
    QAbstractButton *m_folderLink = nullptr;
    QWidget *m_check = nullptr;
    QWidget *m_ring = nullptr;
    QWidget *m_previewText = nullptr;
    QWidget *m_detailText = nullptr;
};

} // namespace gantrix
