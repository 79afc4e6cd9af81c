// The picker's small views: the link's kind symbol and subject, the copy button and the key help.
#pragma once

#include <string>
#include <string_view>

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include "GantrixUI/foundation/ControlAccess.h"

namespace brantle
{

/// A command key with a letter, as this desktop writes it ("Ctrl+C").
QString commandKey(char letter);

/// The kind of the link, drawn in the accent's ink. The kit's symbols have no document or envelope, and the theme's
/// link icon reads poorly this small, so the three ("doc", "envelope", "link") are drawn here.
class KindSymbol final : public QWidget
{
public:
    KindSymbol(std::string_view symbol, QWidget *parent);
    /// Draws `symbol` from now on.
    void setSymbol(std::string_view symbol);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::string m_symbol;
};

/// The link's subject on one line, cut in its middle when it does not fit; it takes the width the header leaves.
class SubjectLine final : public QWidget
{
public:
    SubjectLine(QString text, QWidget *parent);
    /// Shows `text` from now on.
    void setText(QString text);
    /// The whole subject; where the screen leaves the card too little room, it is cut in its middle.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

/// The header's quiet pill: the copy symbol and "Copy Link", then the key that does the same in the tertiary ink.
class CopyButton final : public QAbstractButton
{
public:
    explicit CopyButton(QWidget *parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_key;
};

/// The picker's key help: "1 to 9 or a letter, Return open, Shift private, esc" as key caps and words; one element
/// for assistive technology.
class KeyHints final : public QWidget, public gantrix::AccessibleControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyHints)

public:
    explicit KeyHints(QWidget *parent = nullptr);

    /// Shows or hides "Shift private": only browsers open private windows.
    void showPrivate(bool shown);
    /// Whether "Shift private" is part of the help.
    bool showsPrivate() const;

    QAccessible::Role accessRole() const override { return QAccessible::StaticText; }
    QString accessName() const override { return accessibleName(); }

private:
    QWidget *m_private = nullptr;
};

} // namespace brantle
