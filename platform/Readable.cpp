// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Readable.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QStyle>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace zelt {

namespace {

class ReadableText : public QObject {
public:
    ReadableText(QLabel* label, const QColor& colour) : QObject(label), label_(label), colour_(colour)
    {
        label->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
                                  event->type() == QEvent::ParentChange))
            apply();
        return false;
    }

private:
    void apply()
    {
        // The label paints no background of its own: what is under its text
        // is its parent's.
        const QWidget* under = label_->autoFillBackground() || !label_->parentWidget() ? label_ : label_->parentWidget();
        const QColor wanted = readableOn(colour_, under->palette().color(under->backgroundRole()), kTextContrast);
        if (label_->palette().color(QPalette::WindowText) == wanted)
            return;
        QPalette palette = label_->palette();
        palette.setColor(QPalette::WindowText, wanted);
        label_->setPalette(palette);
    }

    QLabel* label_;
    QColor colour_;
};

// ---- labels that fit their text

bool fitsAsPlainText(const QLabel* label)
{
    if (label->text().isEmpty() || label->isWindow())
        return false;
    const Qt::TextFormat format = label->textFormat();
    return format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

// Where the label draws its text, in its own coordinates.
QRect textArea(const QLabel* label)
{
    QRect area = label->contentsRect();
    const int margin = label->margin();
    area.adjust(margin, margin, -margin, -margin);
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indent);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indent);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + indent);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - indent);
    }
    return area;
}

QSize textSize(const QLabel* label, const QFontMetrics& metrics)
{
    return metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, label->text()).size();
}

// The height a label needs for the ink of its text: a line of text is
// centred in the label by its whole line height (which holds room for
// accents and descenders the text may not have), so what must fit is the
// ink as it then stands. Several lines, or another vertical alignment: the
// whole line height.
int heightNeeded(const QLabel* label, const QFontMetrics& metrics)
{
    const QString text = label->text();
    if (text.contains(QLatin1Char('\n')) || !(label->alignment() & Qt::AlignVCenter))
        return textSize(label, metrics).height();
    const QRect ink = metrics.tightBoundingRect(text);
    const int lineHeight = metrics.height();
    const int above = metrics.ascent() + ink.top();         // ink top below the line's top
    const int below = metrics.ascent() + ink.bottom() + 1;  // ink end below the line's top
    return std::max({lineHeight - 2 * above, 2 * below - lineHeight, ink.height()}) + 1;
}

// ---- buttons that fit their caption

// The button's look as it paints itself, with the caption given.
QStyleOptionButton buttonOption(const QPushButton* button, const QString& text)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = QStyleOptionButton::None;
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button->menu())
        option.features |= QStyleOptionButton::HasMenu;
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button->isDown())
        option.state |= QStyle::State_Sunken;
    if (button->isChecked())
        option.state |= QStyle::State_On;
    if (!button->isFlat() && !button->isDown())
        option.state |= QStyle::State_Raised;
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    return option;
}

bool fitsAsCaption(const QPushButton* button)
{
    return !button->text().isEmpty() && button->icon().isNull() && !button->isWindow();
}

// Where the button writes its caption, in its own coordinates.
QRect captionArea(const QPushButton* button)
{
    const QStyleOptionButton option = buttonOption(button, button->text());
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

int captionWidth(const QPushButton* button, const QFontMetrics& metrics)
{
    return metrics.size(Qt::TextShowMnemonic, button->text()).width();
}

bool captionCut(const QPushButton* button)
{
    return fitsAsCaption(button) && captionWidth(button, button->fontMetrics()) > captionArea(button).width();
}

// A caption wider than its button, painted elided (the button keeps its
// caption as its text: only what is drawn is shortened).
bool paintElidedCaption(QPushButton* button)
{
    if (!captionCut(button))
        return false;
    const int room = captionArea(button).width();
    const QString shown = button->fontMetrics().elidedText(button->text(), Qt::ElideRight, room, Qt::TextShowMnemonic);
    QStylePainter painter(button);
    painter.drawControl(QStyle::CE_PushButton, buttonOption(button, shown));
    return true;
}

class LabelFitter : public QObject {
public:
    explicit LabelFitter(QWidget* window) : QObject(window), window_(window)
    {
        window->installEventFilter(this);
        for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w))
                w->installEventFilter(this);
        windowShown_ = window->isVisible();
        fitAll();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            switch (event->type()) {
            case QEvent::Show:
                windowShown_ = true;
                fitAll();
                break;
            case QEvent::Hide:
                windowShown_ = false;
                break;
            case QEvent::Resize:
            case QEvent::LayoutRequest:
                fitAll();
                break;
            case QEvent::FontChange:
            case QEvent::ApplicationFontChange:
            case QEvent::StyleChange:
                // The same texts and places may now measure otherwise.
                fitted_.clear();
                fitAll();
                break;
            case QEvent::ChildAdded: {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (qobject_cast<QLabel*>(child) || qobject_cast<QPushButton*>(child))
                    child->installEventFilter(this);
                break;
            }
            case QEvent::ChildRemoved:
                // Gone (or taken by another window): what was kept of it
                // must not pass to a control made in its place.
                kept_.erase(static_cast<QChildEvent*>(event)->child());
                break;
            default:
                break;
            }
            return false;
        }
        if (event->type() == QEvent::FontChange)
            fitted_.clear();
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            if (event->type() == QEvent::FontChange || childShownLater(event))
                fitAll();
            if (event->type() == QEvent::Paint)
                return paintElidedCaption(button);
            return false;
        }
        auto* label = qobject_cast<QLabel*>(watched);
        if (!label)
            return false;
        if (event->type() == QEvent::FontChange || childShownLater(event))
            fitAll();
        if (event->type() == QEvent::Paint && fitsAsPlainText(label))
            return paintElided(label);
        return false;
    }

private:
    // A control shown in a window that is already shown. When the window
    // itself is shown, its controls are shown first, one by one, and then
    // the window: it fits them all once then, not once for each of them.
    bool childShownLater(const QEvent* event) const
    {
        return event->type() == QEvent::Show && windowShown_;
    }

    // What the fitting keeps of each control between fittings.
    struct Kept {
        QRect design;           // the place the window's layout gave
        QRect fitted;           // the place the fitting gave
        QString fitTip;         // the tooltip the fitting set
        QString baseTip;        // the tooltip the window gave the control
        bool placed = false;    // design and fitted hold a fitting's places
        bool fontKnown = false; // ownFont is the font the window gave the label
        bool ownFont = false;   // the window gave the label a font of its own...
        QFont font;             // ...this one
        bool shrunk = false;    // the fitting made the font smaller
    };

    QRect designRect(const QWidget* w) const
    {
        const auto it = kept_.find(w);
        // Moved or resized by the window since the last fitting: that is
        // its place now.
        if (it == kept_.end() || !it->second.placed || it->second.fitted != w->geometry())
            return w->geometry();
        return it->second.design;
    }

    void fitAll()
    {
        // A hidden window is fitted when it is shown: its texts, font and
        // size may change many times before anyone sees them.
        if (fitting_ || !window_ || !windowShown_)
            return;
        const QList<QWidget*> children = window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Showing a window asks for its layout more than once, with nothing
        // changed between: what was fitted stays fitted.
        if (!fitted_.empty() && fitted_ == standing(children))
            return;
        fitting_ = true;
        std::vector<std::pair<QWidget*, QRect>> places;
        for (QWidget* w : children)
            if (!w->isWindow())
                places.emplace_back(w, designRect(w));
        // A control wholly beside the window's area (the part of a window
        // that is seen when it is enlarged) is fitted when the window grows
        // to show it; until then it only holds its place.
        const QRect area = window_->rect();
        // Buttons first: each grows only into room no other control holds,
        // and the labels then see the buttons where they stand.
        for (auto& [w, place] : places) {
            auto* button = qobject_cast<QPushButton*>(w);
            if (!button || !place.intersects(area))
                continue;
            Kept& kept = kept_[button];
            const QRect design = place;
            // Measured once: the caption's width decides both the place and
            // whether the caption is cut.
            const bool caption = fitsAsCaption(button);
            const int width = caption ? captionWidth(button, button->fontMetrics()) : 0;
            if (caption && !button->isHidden())
                place = fitButton(button, design, places, width);
            if (button->geometry() != place)
                button->setGeometry(place);
            kept.design = design;
            kept.fitted = place;
            kept.placed = true;
            showWholeInTip(kept, button, button->text(), caption && width > captionArea(button).width());
        }
        for (const auto& [w, design] : places) {
            auto* label = qobject_cast<QLabel*>(w);
            if (!label || !design.intersects(area))
                continue;
            Kept& kept = kept_[label];
            QRect place = design;
            const bool plain = fitsAsPlainText(label);
            int width = -1;  // the text's width in the label's font, when measured
            if (plain && !label->isHidden())
                place = fitWithFont(kept, label, design, places, width);
            if (label->geometry() != place)
                label->setGeometry(place);
            kept.design = design;
            kept.fitted = place;
            kept.placed = true;
            if (plain && width < 0)
                width = textSize(label, label->fontMetrics()).width();
            showWholeInTip(kept, label, label->text(), plain && width > textArea(label).width());
        }
        fitted_ = standing(children);
        fitting_ = false;
    }

    // What the fitting depends on, as the window stands: its size, and each
    // control's place, visibility, text, tooltip, font and how it sets its
    // text (alignment, format, margins; a button's icon and frame).
    struct Standing {
        const QWidget* widget;
        QRect place;
        bool hidden;
        QString text;
        QString tip;
        QFont font;
        std::array<int, 4> form;
        bool operator==(const Standing& o) const
        {
            return widget == o.widget && place == o.place && hidden == o.hidden && form == o.form && text == o.text &&
                   tip == o.tip && font == o.font;
        }
    };
    std::vector<Standing> standing(const QList<QWidget*>& children) const
    {
        std::vector<Standing> all;
        all.reserve(size_t(children.size()) + 1);
        all.push_back({window_, window_->rect(), false, QString(), QString(), window_->font(), {}});
        for (const QWidget* w : children) {
            if (w->isWindow())
                continue;
            QString text;
            std::array<int, 4> form{};
            if (const auto* label = qobject_cast<const QLabel*>(w)) {
                text = label->text();
                form = {int(label->alignment()) | int(label->textFormat()) << 16, label->margin(), label->indent(),
                        label->frameWidth()};
            } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
                text = button->text();
                form = {button->icon().isNull(), button->isFlat(), button->menu() != nullptr, button->isDefault()};
            }
            all.push_back({w, w->geometry(), w->isHidden(), text, w->toolTip(), w->font(), form});
        }
        return all;
    }

    // Elided text is whole in the tooltip, above what the window's own
    // tooltip for the control says.
    static void showWholeInTip(Kept& kept, QWidget* w, const QString& text, bool elided)
    {
        const QString shownTip = w->toolTip();
        if (kept.fitTip.isEmpty() || shownTip != kept.fitTip)
            kept.baseTip = shownTip;  // the window's own, set since
        if (elided) {
            const QString tip =
                kept.baseTip.isEmpty() || kept.baseTip == text ? text : text + QLatin1Char('\n') + kept.baseTip;
            if (shownTip != tip)
                w->setToolTip(tip);
            kept.fitTip = tip;
        } else if (!kept.fitTip.isEmpty()) {
            if (shownTip == kept.fitTip)
                w->setToolTip(kept.baseTip);
            kept.fitTip.clear();
        }
    }

    // A button whose caption is wider than its place grows, on both sides
    // as its caption is centred, into the room beside it that no other
    // control of the window holds (up to the window's edge); what still
    // does not fit is painted elided.
    QRect fitButton(QPushButton* button, const QRect& design, const std::vector<std::pair<QWidget*, QRect>>& places,
                    int captionWidth) const
    {
        // The frame and margins the style keeps around the caption, and a
        // little air so that the caption does not touch them.
        const int chrome = button->width() - captionArea(button).width();
        const int air = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) / 3;
        const int wantW = captionWidth + chrome + air;
        if (wantW <= design.width())
            return design;
        int left = 0, right = window_->width();  // right: one past the last column it may take
        for (const auto& [w, o] : places) {
            if (w == button || o.intersects(design) || o.contains(design) || o.top() > design.bottom() ||
                o.bottom() < design.top())
                continue;
            if (o.left() > design.right())
                right = std::min(right, o.left() - 2);
            if (o.right() < design.left())
                left = std::max(left, o.right() + 3);
        }
        const int roomLeft = std::max(0, design.left() - left);
        const int roomRight = std::max(0, right - 1 - design.right());
        const int grow = wantW - design.width();
        // Evenly where both sides have room, else more on the side that has.
        int toLeft = std::min((grow + 1) / 2, roomLeft);
        int toRight = std::min(grow - toLeft, roomRight);
        toLeft = std::min(grow - toRight, roomLeft);
        return design.adjusted(-toLeft, 0, toRight, 0);
    }

    // The label in the font the window gave it; where no room around it
    // is tall enough for that, in the largest font down to 60 % of it that
    // fits (a line squeezed between rows of controls or the window's edge).
    // The font is set only when it changes: a new font asks the window to
    // lay the label out again.
    // `width` is then the text's width in the font the label has.
    QRect fitWithFont(Kept& kept, QLabel* label, const QRect& design,
                      const std::vector<std::pair<QWidget*, QRect>>& places, int& width) const
    {
        if (!kept.fontKnown) {
            kept.fontKnown = true;
            kept.ownFont = label->testAttribute(Qt::WA_SetFont);
            if (kept.ownFont)
                kept.font = label->font();
        }
        const QFont inherited = label->parentWidget() ? label->parentWidget()->font() : QApplication::font();
        const QFont full = kept.ownFont ? kept.font.resolve(inherited) : inherited;
        const int chrome = label->height() - textArea(label).height();
        QFont chosen = full;
        int needed = 0;  // the height the text needs in the chosen font
        QRect place = fit(label, design, places, QFontMetrics(full), width, needed);
        const double size = full.pointSizeF() > 0 ? full.pointSizeF() : full.pixelSize();
        for (int step = 1; step <= 8 && needed > place.height() - chrome; ++step) {
            chosen = full;
            if (full.pointSizeF() > 0)
                chosen.setPointSizeF(size * (1 - 0.05 * step));
            else
                chosen.setPixelSize(std::max(1, int(size * (1 - 0.05 * step))));
            place = fit(label, design, places, QFontMetrics(chosen), width, needed);
        }
        const bool shrunk = !(chosen == full);
        if (shrunk && !(label->font() == chosen)) {
            label->setFont(chosen);
        } else if (!shrunk && kept.shrunk) {
            label->setFont(kept.ownFont ? kept.font : QFont());
        }
        kept.shrunk = shrunk;
        if (!(label->font() == chosen))
            width = -1;  // not the font it was measured in
        return place;
    }

    // The place for the label's text measured with `metrics`: its width and
    // the height it needs are given back too.
    QRect fit(QLabel* label, const QRect& design, const std::vector<std::pair<QWidget*, QRect>>& places,
              const QFontMetrics& metrics, int& width, int& needed) const
    {
        const QSize text = textSize(label, metrics);
        width = text.width();
        needed = heightNeeded(label, metrics);
        const int wantW = text.width() + (label->width() - textArea(label).width()) + 1;
        const int wantH = std::max(needed, 1) + (label->height() - textArea(label).height());
        QRect r = design;
        const int windowW = window_->width(), windowH = window_->height();
        // The others that may stand beside it: every control of the window
        // that does not share its place.
        std::vector<std::pair<bool, QRect>> others;  // (is a label, place)
        for (const auto& [w, place] : places)
            if (w != label && !place.intersects(design) && !place.contains(design))
                others.emplace_back(qobject_cast<QLabel*>(w) != nullptr, place);
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (wantW > r.width()) {
            int right = windowW;  // one past the last column it may take
            int left = 0;
            for (const auto& [isLabel, o] : others) {
                if (o.top() > design.bottom() || o.bottom() < design.top())
                    continue;
                if (o.left() > design.right())
                    right = std::min(right, isLabel ? (design.right() + 1 + o.left()) / 2 : o.left() - 2);
                if (o.right() < design.left())
                    left = std::max(left, isLabel ? (o.right() + 1 + design.left() + 1) / 2 : o.right() + 3);
            }
            const int grow = wantW - r.width();
            if (align & Qt::AlignHCenter) {
                const int side = std::min({(grow + 1) / 2, std::max(0, design.left() - left), std::max(0, right - 1 - design.right())});
                r.adjust(-side, 0, side, 0);
            } else if (align & Qt::AlignRight) {
                r.setLeft(std::max(std::min(left, design.left()), design.left() - grow));
            } else {
                r.setRight(std::min(std::max(right - 1, design.right()), design.right() + grow));
            }
        }
        if (wantH > r.height()) {
            int top = 0, bottom = windowH;  // bottom: one past the last row
            for (const auto& [isLabel, o] : others) {
                if (o.left() > r.right() || o.right() < r.left())
                    continue;
                if (o.top() > design.bottom())
                    bottom = std::min(bottom, isLabel ? (design.bottom() + 1 + o.top()) / 2 : o.top() - 1);
                if (o.bottom() < design.top())
                    top = std::max(top, isLabel ? (o.bottom() + 1 + design.top() + 1) / 2 : o.bottom() + 2);
            }
            top = std::min(top, design.top());
            bottom = std::max(bottom, design.bottom() + 1);
            const int height = std::min(wantH, bottom - top);
            // Centred on its row where the room allows.
            const int y = std::clamp(design.center().y() + 1 - height / 2, top, bottom - height);
            r.setTop(y);
            r.setHeight(height);
        }
        return r;
    }

    static bool paintElided(QLabel* label)
    {
        const QRect area = textArea(label);
        if (label->frameShape() != QFrame::NoFrame || textSize(label, label->fontMetrics()).width() <= area.width())
            return false;
        const QFontMetrics metrics = label->fontMetrics();
        QStringList lines = label->text().split(QLatin1Char('\n'));
        for (QString& line : lines)
            line = metrics.elidedText(line, Qt::ElideRight, area.width());
        QPainter painter(label);
        label->style()->drawItemText(&painter, area, int(QStyle::visualAlignment(label->layoutDirection(), label->alignment())),
                                     label->palette(), label->isEnabled(), lines.join(QLatin1Char('\n')),
                                     label->foregroundRole());
        return true;
    }

    QPointer<QWidget> window_;
    std::unordered_map<const QObject*, Kept> kept_;
    std::vector<Standing> fitted_;  // the window as the last fitting left it
    bool fitting_ = false;
    bool windowShown_ = false;
};

}  // namespace

void keepTextReadable(QLabel* label, const QColor& colour)
{
    new ReadableText(label, colour);
}

void fitLabelsToText(QWidget* window)
{
    new LabelFitter(window);
}

}  // namespace zelt
