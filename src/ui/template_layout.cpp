/*
 * Lays out controls from rectangles in dialog units. Add and addItem store each item with its
 * rectangle; Places turns these into pixels and pushes items down where something above them grew.
 * sizeHint reports the room Places works out and setGeometry applies its rectangles, so size and
 * positions follow from the same calculation. Changes to the entries call invalidate so that Qt
 * asks again.
 */
#include "ui/template_layout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

#include "ui/main_window_layout.h"

CTemplateLayout::CTemplateLayout(QWidget* window, const QSize& templateUnits)
    : QLayout(window), templateUnits_(templateUnits)
{
    setContentsMargins(0, 0, 0, 0);
    // The window is as large as its template needs, no more.
    setSizeConstraint(QLayout::SetFixedSize);
}

CTemplateLayout::~CTemplateLayout()
{
    // Deletes the layout items only; a QWidgetItem does not own its widget.
    for (const Entry& entry : entries_)
        delete entry.item;
}

void CTemplateLayout::Add(QWidget* control, const QRect& units)
{
    addChildWidget(control);
    entries_.push_back({new QWidgetItem(control), units});
    invalidate();
    // The window has its size and its controls their places before it shows.
    activate();
}

void CTemplateLayout::addItem(QLayoutItem* item)
{
    // An item without a place sits in the top-left corner.
    entries_.push_back({item, QRect()});
    invalidate();
}

QLayoutItem* CTemplateLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? entries_[size_t(index)].item : nullptr;
}

QLayoutItem* CTemplateLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // The caller becomes the owner of the returned item, since the destructor no longer sees it.
    QLayoutItem* item = entries_[size_t(index)].item;
    entries_.erase(entries_.begin() + index);
    invalidate();
    return item;
}

int CTemplateLayout::count() const
{
    return static_cast<int>(entries_.size());
}

std::vector<QRect> CTemplateLayout::Places(QSize* needs) const
{
    const QSize base = DialogBaseUnitsOf(parentWidget() ? parentWidget()->font() : DialogFont());
    std::vector<QRect> places(entries_.size());
    std::vector<size_t> order(entries_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Top to bottom, so that places[j] of whatever lies above is final before an item reads it;
    // equal tops keep their insertion order.
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return entries_[a].units.y() < entries_[b].units.y(); });
    // What grows may take the room below it down to this gap.
    const int kept = DialogUnitsToPixelsY(2, base.height());
    int lowest = 0;
    int templateLowest = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        const Entry& entry = entries_[i];
        QRect place = DialogUnitsToPixels(entry.units, base);
        const int top = place.y();
        // Only items whose template bottom is at or above this top can push it, wherever they sit
        // horizontally; controls side by side leave each other alone.
        for (size_t m = 0; m < k; ++m) {
            const size_t j = order[m];
            const QRect above = DialogUnitsToPixels(entries_[j].units, base);
            if (above.y() + above.height() > top)
                continue;
            // With template bottom 30, top 40 and kept 4, the gap is 4: an item above that grows
            // to bottom 38 moves this one to 42, while growth to 34 moves nothing.
            const int gap = std::min(top - (above.y() + above.height()), kept);
            place.moveTop(std::max(place.y(), places[j].y() + places[j].height() + gap));
        }
        const int needed = entry.item->hasHeightForWidth() ? entry.item->heightForWidth(place.width())
                                                           : entry.item->sizeHint().height();
        place.setHeight(std::max(place.height(), needed));
        places[i] = place;
        lowest = std::max(lowest, place.y() + place.height());
        // The bottom as it would be without growth. The window gains only the difference, so 170
        // against 160 adds 10 and the template's bottom margin stays.
        templateLowest = std::max(templateLowest, top + DialogUnitsToPixels(entry.units, base).height());
    }
    if (needs) {
        const QRect whole = DialogUnitsToPixels(QRect(QPoint(0, 0), templateUnits_), base);
        *needs = QSize(whole.width(), whole.height() + std::max(0, lowest - templateLowest));
    }
    return places;
}

QSize CTemplateLayout::sizeHint() const
{
    QSize needs;
    Places(&needs);
    return needs;
}

QSize CTemplateLayout::minimumSize() const
{
    return sizeHint();
}

void CTemplateLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const std::vector<QRect> places = Places();
    for (size_t i = 0; i < entries_.size(); ++i) {
        // A control fills its place, as the template drew it.
        const QRect place = places[i].translated(rect.topLeft());
        // QWidgetItem's own setGeometry could shrink the control to what its size policy allows.
        if (QWidget* control = entries_[i].item->widget())
            control->setGeometry(place);
        else
            entries_[i].item->setGeometry(place);
    }
}
