// ChipPicker: a segmented row of text chips with a sliding accent pill on the chosen one.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "GantrixUI/foundation/Binding.h"
#include "GantrixUI/foundation/ControlAccess.h"

namespace gantrix
{

class MotionAnimation;

/// A segmented choice: one row of text chips in a capsule, always at its ideal size, the chosen chip on an accent
/// pill that slides from chip to chip with the standard spring. Options are told apart by equality; the selection is
/// the host's binding. The row is one Tab stop (the chosen chip); the arrow keys move the choice from chip to chip.
class ChipPicker final : public QWidget, public AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChipPicker)

public:
    template<class Option>
    ChipPicker(QString title,
        std::vector<Option> options,
        Binding<Option> selection,
        std::function<QString(const Option &)> label,
        QWidget *parent = nullptr)
        : ChipPicker(std::move(title),
            labelsOf(options, label),
            selectedIn(options, selection),
            chooserOf(options, selection),
            parent)
    {
    }
    ~ChipPicker() override;

    /// How assistive technology reads the chips: one choice among several (radio buttons in a group), or the tabs of
    /// the pages below them (page tabs in a tab list).
    enum class Reading {
        choice,
        tabs,
    };
    /// Reads the chips as `reading` (a choice until told otherwise).
    void setReading(Reading reading);
    Reading reading() const { return m_reading; }

    /// The chip chosen now, by position; none when the selection is not among the options.
    std::optional<int> selectedIndex() const { return m_selected(); }
    /// Chooses the chip at `index` as a click does.
    void choose(int index);
    /// Re-reads the selection after the host changed it; the pill slides to its chip.
    void refresh();

    int count() const { return static_cast<int>(m_chips.size()); }
    QAbstractButton *chip(int index) const { return m_chips.at(static_cast<std::size_t>(index)); }
    /// Where the pill is drawn now (in the picker's coordinates); none without a chosen chip.
    std::optional<QRectF> pillRect() const { return m_pill; }

    /// All chips on one line, which is the only size the picker takes.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessRole() const override
    {
        return m_reading == Reading::tabs ? QAccessible::PageTabList : QAccessible::Grouping;
    }
    QString accessName() const override { return m_title; }
    bool hidesAccessChildren() const override { return false; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    ChipPicker(QString title,
        std::vector<QString> labels,
        std::function<std::optional<int>()> selected,
        std::function<void(int)> choose,
        QWidget *parent);

    template<class Option>
    static std::vector<QString> labelsOf(const std::vector<Option> &options,
        const std::function<QString(const Option &)> &label)
    {
        std::vector<QString> labels;
        for (const Option &option : options) {
            labels.push_back(label(option));
        }
        return labels;
    }
    template<class Option>
    static std::function<std::optional<int>()> selectedIn(const std::vector<Option> &options,
        const Binding<Option> &selection)
    {
        return [options, selection]() -> std::optional<int> {
            const Option current = selection.get();
            for (std::size_t i = 0; i < options.size(); ++i) {
                if (options[i] == current) {
                    return static_cast<int>(i);
                }
            }
            return std::nullopt;
        };
    }
    template<class Option>
    static std::function<void(int)> chooserOf(const std::vector<Option> &options, const Binding<Option> &selection)
    {
        return [options, selection](int index) {
            selection.set(options.at(static_cast<std::size_t>(index)));
        };
    }

    void layoutChips();
    double lineHeight() const;
    std::optional<QRectF> pillTarget() const;
    void slidePill();
    /// Only the chosen chip (the first without one) is a Tab stop.
    void rovingStops();

    QString m_title;
    std::function<std::optional<int>()> m_selected;
    std::function<void(int)> m_choose;
    std::vector<QAbstractButton *> m_chips;
    std::optional<QRectF> m_pill;
    std::optional<int> m_shown;
    QPointer<MotionAnimation> m_slide;
    Reading m_reading = Reading::choice;
};

} // namespace gantrix
