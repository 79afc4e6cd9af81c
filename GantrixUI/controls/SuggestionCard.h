// SuggestionCard: a stateless card proposing one item, with reason, detail and open button.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "GantrixKit/ListSelection.h"

namespace gantrix
{

/// A card that proposes one item: its symbol or a tick box, its name and size, why it is proposed, an optional
/// detail and busy line, and an optional button that opens it. It keeps no state of its own.
class SuggestionCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestionCard)

public:
    /// The tick box shown in place of the symbol.
    struct Tick {
        TickState state = TickState::off;
        bool enabled = true;
        std::optional<std::string> label; ///< the box's accessible name; none: the card's title
        std::function<void()> toggle;
    };

    /// What the card shows.
    struct Content {
        std::string title;
        std::optional<std::int64_t> size;
        std::string reason;
        std::optional<std::string> detail;
        std::string symbol;
        std::optional<std::string> busy;
        std::optional<std::string> openTitle;
        bool chevron = false;
        std::optional<Tick> tick;
        std::function<void()> open;
    };

    explicit SuggestionCard(Content content, QWidget *parent = nullptr);

    /// What assistive technology reads for the card: "<title>, <size>. <reason>" or "<title>. <reason>".
    static std::string cardText(const std::string &title, std::optional<std::int64_t> size, const std::string &reason);
    /// The open button's accessible name: "<open title>, <title>".
    static std::string openLabel(const std::string &openTitle, const std::string &title);

    const Content &content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Content m_content;
};

} // namespace gantrix
