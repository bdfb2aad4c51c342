// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsBox.h"

#include "platform/Language.h"

#include <QApplication>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace zelt {

SettingsBox::SettingsBox(QWidget* parent) : QComboBox(parent)
{
    // Editable through its own line edit: setEditable would also build the
    // box's list popup (a view, its model hooks and its delegate) for each
    // of the nine boxes at start-up; the box makes it when the list is first
    // opened, the same as setEditable makes it, for an editable box. The
    // completion the box would make with its line edit waits for the first
    // focus or key as well (placeholder(): the box then makes none).
    auto* edit = new QLineEdit(this);
    edit->setPalette(palette());
    edit->setCompleter(placeholder());
    setLineEdit(edit);
    edit->setCompleter(nullptr);
    // The lists are fixed tables: a typed text confirmed with Return is not
    // added to them.
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, &SettingsBox::edited);
    connect(this, &QComboBox::activated, this, &SettingsBox::activatedItem);
}

void SettingsBox::showText(const QString& text)
{
    reported_ = text;
    if (!values_.contains(text))
        values_.append(text);
    if (typing_)
        return;  // the user's unfinished text stays in the box
    setEditText(translated(text));
}

void SettingsBox::addValues(const QStringList& values)
{
    for (const QString& v : values) {
        addItem(translated(v), v);
        if (!values_.contains(v))
            values_.append(v);
    }
}

QString SettingsBox::value() const
{
    return valueOf(currentText());
}

QString SettingsBox::valueOf(const QString& shown) const
{
    if (shown == translated(reported_))
        return reported_;
    for (const QString& v : values_)
        if (translated(v) == shown)
            return v;
    return shown;
}

void SettingsBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        for (int i = 0; i < count(); ++i)
            if (itemData(i).isValid())
                setItemText(i, translated(itemData(i).toString()));
        if (!typing_ && !reported_.isEmpty())
            setEditText(translated(reported_));
    }
    QComboBox::changeEvent(event);
}

QCompleter* SettingsBox::placeholder()
{
    static QCompleter* shared = new QCompleter(qApp);
    return shared;
}

void SettingsBox::makeCompleter()
{
    if (completerMade_ || !lineEdit())
        return;
    completerMade_ = true;
    // The completion an editable box has of its own: the items, completed
    // in the line as they are typed, whatever their case.
    auto* completer = new QCompleter(model(), lineEdit());
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setCompletionColumn(modelColumn());
    setCompleter(completer);
}

void SettingsBox::focusInEvent(QFocusEvent* event)
{
    makeCompleter();
    QComboBox::focusInEvent(event);
}

void SettingsBox::keyPressEvent(QKeyEvent* event)
{
    makeCompleter();
    const int key = event->key();
    if (typing_ && key == Qt::Key_Escape) {
        // The typed text is given up: the box shows the last value again
        // and nothing is sent.
        typing_ = false;
        setEditText(translated(reported_));
        event->accept();
        return;
    }
    if (typing_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // The typed text is finished. The box's own handling of Return (an
        // activation when the text names an item) then finds it reported.
        finishTyping();
    }
    QComboBox::keyPressEvent(event);
}

void SettingsBox::focusOutEvent(QFocusEvent* event)
{
    // Leaving the box finishes the typed text. A list the box opens itself
    // takes the focus for a moment, and another window may be brought up
    // while the user types: neither finishes anything.
    const Qt::FocusReason reason = event->reason();
    if (typing_ && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        finishTyping();
    QComboBox::focusOutEvent(event);
}

void SettingsBox::edited()
{
    typing_ = true;
}

void SettingsBox::activatedItem(int index)
{
    typing_ = false;
    report(itemData(index).isValid() ? itemData(index).toString() : itemText(index));
}

void SettingsBox::finishTyping()
{
    typing_ = false;
    report(value());
}

void SettingsBox::report(const QString& text)
{
    if (text == reported_)
        return;  // already reported, or the same item picked again
    reported_ = text;
    emit userChanged(text);
}

}  // namespace zelt
