#include "ui/accessible_roles.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QWidget>

namespace {

// The widgets given a role, by address. The factory is asked about every
// object that is looked at, Qt WebEngine's too, which are built without
// type information: it must not call into an object it does not know.
QHash<const QObject*, QAccessible::Role>& RoledWidgets()
{
    static QHash<const QObject*, QAccessible::Role> widgets;
    return widgets;
}

// A widget under another role; a label still reads as its text.
class CRoledWidget : public QAccessibleWidget {
public:
    CRoledWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                text = label->text();
            else if (widget()->isWindow())
                text = widget()->windowTitle();
        }
        return text;
    }
};

QAccessibleInterface* MakeRoledWidget(const QString&, QObject* object)
{
    const auto found = RoledWidgets().constFind(object);
    if (found == RoledWidgets().constEnd())
        return nullptr;
    return new CRoledWidget(static_cast<QWidget*>(object), found.value());
}

}  // namespace

void SetAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(MakeRoledWidget);
        return true;
    }();
    (void)installed;
    if (!RoledWidgets().contains(widget))
        QObject::connect(widget, &QObject::destroyed, [](QObject* gone) { RoledWidgets().remove(gone); });
    RoledWidgets().insert(widget, role);
    // A widget that already spoke (a label given its text) has an interface
    // of its class: it makes way for one with the role.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget); made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
