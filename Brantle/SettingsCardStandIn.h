#pragma once

// Stands in for the kit's settings cards until they land; removed then.
#include <optional>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include "GantrixUI/Backdrop.h"
#include "GantrixUI/GlassBasics.h"
#include "GantrixUI/InkLabel.h"
#include "GantrixUI/ViewEnv.h"

namespace gantrix
{

class RowTitle final : public QWidget
{
public:
    RowTitle(std::optional<QString> title, std::optional<QString> detail, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(2);
        if (title) {
            box->addWidget(new InkLabel(*title, Font::system13Semibold(), Ink::primary()));
        }
        if (detail) {
            auto *line = new InkLabel(*detail, Font::plain11_5(), Ink::secondary());
            line->setWordWrap(true);
            box->addWidget(line);
        }
    }
};

class SettingsRow final : public QWidget
{
public:
    SettingsRow(std::optional<QString> title,
        std::optional<QString> detail,
        QWidget *trailing = nullptr,
        QWidget *parent = nullptr)
        : QWidget(parent)
    {
        m_box = new QHBoxLayout(this);
        m_box->setContentsMargins(0, 12, 0, 12);
        m_box->setSpacing(12);
        m_box->addWidget(new RowTitle(std::move(title), std::move(detail)), 1);
        setTrailing(trailing);
    }
    QWidget *trailing() const { return m_trailing; }
    void setTrailing(QWidget *trailing)
    {
        delete m_trailing;
        m_trailing = trailing;
        if (trailing) {
            m_box->addWidget(trailing, 0, Qt::AlignVCenter);
        }
    }

private:
    QHBoxLayout *m_box;
    QWidget *m_trailing = nullptr;
};

class SettingsCard final : public QWidget
{
public:
    explicit SettingsCard(std::optional<QString> title = std::nullopt, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(6);
        if (title) {
            outer->addWidget(new SectionLabel(*title));
        }
        m_card = new QWidget;
        m_rows = new QVBoxLayout(m_card);
        m_rows->setContentsMargins(16, 0, 16, 0);
        m_rows->setSpacing(0);
        outer->addWidget(m_card);
    }
    void addRow(QWidget *row) { m_rows->addWidget(row); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        GlassCard::paint(painter, m_card->geometry(), 14, ViewEnv::of(this).colorScheme);
    }

private:
    QWidget *m_card;
    QVBoxLayout *m_rows;
};

} // namespace gantrix
