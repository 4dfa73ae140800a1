#pragma once
// A dialog template as a Qt layout: each control at its place in dialog
// units of the window's own font, so the window keeps the template's
// arrangement and grows with the user's font. A control the style or its
// text makes taller than its place gets that height, and what lies below
// moves down by as much, and the window with it.
#include <QLayout>
#include <QRect>
#include <QSize>

#include <vector>

class CTemplateLayout : public QLayout {
public:
    // The template's size in dialog units.
    CTemplateLayout(QWidget* window, const QSize& templateUnits);
    ~CTemplateLayout() override;

    // The control at its place in dialog units.
    void Add(QWidget* control, const QRect& units);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        QRect units;
    };
    // The places in pixels, and the room the window needs for them.
    std::vector<QRect> Places(QSize* needs = nullptr) const;

    QSize templateUnits_;
    std::vector<Entry> entries_;
};
