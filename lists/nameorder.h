#pragma once

#include <QCollator>
#include <QString>

// The order of names within one folder, as people expect it from a file manager: by the
// user's locale, letter case ignored, numbers compared by their value ("Track 2" before
// "Track 10"). Names that this order holds equal ("apple" and "Apple") keep a fixed order
// by their exact text, so that a folder lists the same on every disk.
class TNameOrder {
public:
    TNameOrder();
    // Whether a comes before b.
    bool operator()(const QString &a, const QString &b) const;

private:
    QCollator m_collator;
};
