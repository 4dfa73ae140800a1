/*
 * Checks that a role given through SetAccessibleRole is the one Qt's accessibility layer reports
 * for that widget, and that a widget given none keeps the role of its class. Both tests read roles
 * through RoleOf, which asks QAccessible for the object's interface. The second test destroys and
 * remakes labels, because a role has to end with the widget it was given to.
 */
#include "ui/accessible_roles.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QLabel>

#include <memory>

#include "support/qt_application.h"

namespace {

QAccessible::Role RoleOf(QObject* object)
{
    // Null when Qt has no interface for the object; NoRole then fails the comparison instead of
    // crashing the test.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object);
    return made ? made->role() : QAccessible::NoRole;
}

TEST(AccessibleRolesTest, OnlyTheWidgetsGivenARoleAnnounceIt)
{
    TestApplication();
    QDialog frame;
    frame.setWindowTitle(QStringLiteral("Nuvella Connect"));
    auto* status = new QLabel(&frame);
    // A label that spoke before it was given its role.
    status->setText(QStringLiteral("Checking connection ..."));
    // Asking now makes Qt create and cache the label's interface, so the StatusBar check below
    // also covers a role set after that.
    EXPECT_EQ(RoleOf(status), QAccessible::StaticText);
    SetAccessibleRole(&frame, QAccessible::Window);
    SetAccessibleRole(status, QAccessible::StatusBar);
    auto* plain = new QLabel(QStringLiteral("plain"), &frame);

    EXPECT_EQ(RoleOf(&frame), QAccessible::Window);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&frame)->text(QAccessible::Name), "Nuvella Connect");
    EXPECT_EQ(RoleOf(status), QAccessible::StatusBar);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name), "Checking connection ...");
    EXPECT_EQ(RoleOf(plain), QAccessible::StaticText);
    // An object that is no widget is left to Qt.
    QObject notAWidget;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&notAWidget), nullptr);
}

TEST(AccessibleRolesTest, AWidgetMadeWhereAGoneOneWasHasTheRoleOfItsClass)
{
    TestApplication();
    for (int round = 0; round < 8; ++round) {
        auto gone = std::make_unique<QLabel>();
        // Kept for comparison alone; it is not dereferenced after the reset.
        const void* address = gone.get();
        SetAccessibleRole(gone.get(), QAccessible::StatusBar);
        EXPECT_EQ(RoleOf(gone.get()), QAccessible::StatusBar);
        gone.reset();
        // The allocator often hands out the same address again.
        auto fresh = std::make_unique<QLabel>();
        SCOPED_TRACE(fresh.get() == address ? "same address" : "another address");
        EXPECT_EQ(RoleOf(fresh.get()), QAccessible::StaticText);
    }
}

}  // namespace
